#include "UdpBatchSource.h"

#include "DatagramBatch.h"
#include "Delivery.h"
#include "Epoll.h"
#include "IdSocketHandle.h"
#include "SocketReceiveBuffer.h"
#include "StopRequest.h"

TUdpBatchSource::TUdpBatchSource(TIdSocketHandle& binding, TDatagramBatch& batch)
    : binding_(binding), batch_(batch) {}

void TUdpBatchSource::Watch(TEpoll& loop, std::uint64_t firstTag) {
  loop.Add(binding_.Handle(), firstTag);
}

void TUdpBatchSource::MarkReady(std::uint64_t) { ready_ = true; }

void TUdpBatchSource::TakeSystemCounts() noexcept {
  const auto dropped = SocketDropCount(binding_.Handle());
  if (dropped) binding_.Losses().TakeSystemDropCounter(*dropped);
}

void TUdpBatchSource::Serve(TDelivery& delivery, const TStopRequest& stop) {
  if (!ready_) return;
  ready_ = false;
  // What is left waits for the next pass, which finds the socket ready at once.
  for (std::size_t batches = 0; batches < kBatchesPerPass; ++batches) {
    const std::size_t count = batch_.Receive(binding_.Handle());
    if (batch_.Failed()) binding_.Losses().AddReceiveFailed();
    // A short batch means the socket held no more.
    if (!HandOverAll(count, delivery, stop) || count < TDatagramBatch::kSlots) return;
  }
}

bool TUdpBatchSource::HandOverAll(std::size_t count, TDelivery& delivery,
                                  const TStopRequest& stop) {
  std::size_t handed = 0;
  while (handed < count && !stop.Requested() && HandOver(handed, delivery)) ++handed;
  // Also after a cut-short batch, so that nothing stays gathered behind it.
  if (handed > 0) EndBatch(delivery);
  if (handed < count && stop.Requested()) CountDiscardedOnStop(handed, count);
  return handed == count;
}

void TUdpBatchSource::CountDiscardedOnStop(std::size_t first, std::size_t count) {
  std::uint64_t discarded = 0;
  for (std::size_t i = first; i < count; ++i) {
    if (batch_.HasSender(i)) ++discarded;
  }
  binding_.Losses().AddDiscardedOnStop(discarded);
}

void TUdpBatchSource::EndBatch(TDelivery& delivery) {
  try {
    delivery.DeliverBatchEnd();
  } catch (...) {
    // Counted like a datagram's failure: the binding's losses show it.
    binding_.Losses().AddHandlingFailed();
  }
}

bool TUdpBatchSource::HandOver(std::size_t index, TDelivery& delivery) {
  if (!batch_.HasSender(index)) return false;
  TDatagramLosses& losses = binding_.Losses();
  if (batch_.Truncated(index)) {
    losses.AddTooLong();
    return true;
  }
  try {
    // Inside the guard: a failure here too costs this datagram only, not the
    // listener (which would end while Active still reads true).
    binding_.RecordSender(batch_.Sender(index));
    delivery.Deliver(batch_.Bytes(index), batch_.Length(index), binding_);
  } catch (...) {
    // One datagram's failure, wherever it arose, costs that datagram only.
    losses.AddHandlingFailed();
  }
  return true;
}
