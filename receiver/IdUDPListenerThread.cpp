#include "IdUDPListenerThread.h"

#include <algorithm>
#include <utility>

#include "IdSocketHandle.h"
#include "MainThreadQueue.h"
#include "SocketReceiveBuffer.h"
#include "TcpReception.h"

namespace {

std::atomic<int> waitTimeoutMs{TIdUDPListenerThread::kWaitTimeoutMs};

std::size_t SlotSize(int bufferSize) {
  return bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0;
}

// The datagram sockets are tagged by their index, below the TCP tags.
std::uint64_t SocketTag(std::size_t index) { return index; }

}  // namespace

int TIdUDPListenerThread::WaitTimeoutMs() { return waitTimeoutMs.load(std::memory_order_relaxed); }

void TIdUDPListenerThread::SetWaitTimeoutMs(int milliseconds) {
  waitTimeoutMs.store(milliseconds, std::memory_order_relaxed);
}

TIdUDPListenerThread::TIdUDPListenerThread(std::vector<TIdSocketHandle*> sockets,
                                           TTcpReception* tcp, TDelivery& delivery, int bufferSize)
    : delivery_(delivery),
      batch_(SlotSize(bufferSize)),
      sockets_(std::move(sockets)),
      tcp_(tcp),
      waitTimeoutMs_(WaitTimeoutMs()) {
  Watch();
}

void TIdUDPListenerThread::Watch() {
  for (std::size_t i = 0; i < sockets_.size(); ++i) loop_.Add(sockets_[i]->Handle(), SocketTag(i));
  if (tcp_ != nullptr) tcp_->Watch(loop_);
  ready_.assign(sockets_.size(), 0);
  events_.resize(sockets_.size() + TTcpReception::kMostWatched + 1);
}

TIdUDPListenerThread::~TIdUDPListenerThread() {
  if (thread_.joinable()) {
    RequestStop();
    thread_.join();
  }
}

void TIdUDPListenerThread::Start() {
  {
    std::lock_guard guard(lock_);
    stopped_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void TIdUDPListenerThread::RequestStop() {
  {
    std::lock_guard guard(lock_);
    stopped_ = true;
    terminated_ = true;
  }
  loop_.WakeUp();
}

bool TIdUDPListenerThread::StopRequested() const {
  std::lock_guard guard(lock_);
  return stopped_ || terminated_;
}

void TIdUDPListenerThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TIdUDPListenerThread::Run() noexcept {
  try {
    while (!StopRequested()) Pass();
  } catch (...) {
    // A pass that fails as a whole ends the listener; the server stays active
    // until it is switched off.
  }
  // Drops just before switching off show too; the sockets are still open.
  ReadDropCounts();
  ended_.store(true, std::memory_order_release);
  MainThreadQueue::Instance().Notify();
}

void TIdUDPListenerThread::ReadDropCounts() noexcept {
  for (TIdSocketHandle* socket : sockets_) {
    const auto dropped = SocketDropCount(socket->Handle());
    if (dropped) socket->Losses().TakeSystemDropCounter(*dropped);
  }
}

void TIdUDPListenerThread::Pass() {
  const bool holdingBack = tcp_ != nullptr && tcp_->HoldBack();
  int timeoutMs = holdingBack ? std::min(waitTimeoutMs_, kHoldBackWaitMs) : waitTimeoutMs_;
  if (tcp_ != nullptr) timeoutMs = tcp_->ResumeAccepting(timeoutMs);
  Sort(loop_.Wait(events_.data(), static_cast<int>(events_.size()), timeoutMs));
  // At every wake-up, time-outs included, so that drops before a quiet spell
  // show within one wait and not only with a next datagram.
  ReadDropCounts();
  for (std::size_t i = 0; i < sockets_.size(); ++i) {
    if (ready_[i] == 0) continue;
    if (StopRequested()) return;
    Serve(*sockets_[i]);
  }
  if (tcp_ != nullptr && !StopRequested()) tcp_->Serve(*this);
}

void TIdUDPListenerThread::Sort(int readyCount) {
  std::fill(ready_.begin(), ready_.end(), 0);
  for (int i = 0; i < readyCount; ++i) {
    const std::uint64_t tag = events_[static_cast<std::size_t>(i)].data.u64;
    if (tag < sockets_.size()) {
      ready_[tag] = 1;
    } else if (tcp_ != nullptr && tag != TEpoll::kWakeUpTag) {
      tcp_->MarkReady(tag);
    }
  }
}

void TIdUDPListenerThread::Serve(TIdSocketHandle& binding) {
  // What is left waits for the next pass, which finds the socket ready at once.
  for (std::size_t batches = 0; batches < kBatchesPerPass; ++batches) {
    const std::size_t count = batch_.Receive(binding.Handle());
    if (batch_.Failed()) binding.Losses().AddReceiveFailed();
    // A short batch means the socket held no more.
    if (!HandOverAll(binding, count) || count < TDatagramBatch::kSlots) return;
  }
}

bool TIdUDPListenerThread::HandOverAll(TIdSocketHandle& binding, std::size_t count) {
  std::size_t handed = 0;
  while (handed < count && !StopRequested() && HandOver(binding, handed)) ++handed;
  // Also after a cut-short batch, so that nothing stays gathered behind it.
  if (handed > 0) EndBatch(binding);
  if (handed < count && StopRequested()) CountDiscardedOnStop(binding, handed, count);
  return handed == count;
}

void TIdUDPListenerThread::CountDiscardedOnStop(TIdSocketHandle& binding, std::size_t first,
                                                std::size_t count) {
  std::uint64_t discarded = 0;
  for (std::size_t i = first; i < count; ++i) {
    if (batch_.HasSender(i)) ++discarded;
  }
  binding.Losses().AddDiscardedOnStop(discarded);
}

void TIdUDPListenerThread::EndBatch(TIdSocketHandle& binding) {
  try {
    delivery_.DeliverBatchEnd();
  } catch (...) {
    // Counted like a datagram's failure: the binding's losses show it.
    binding.Losses().AddHandlingFailed();
  }
}

bool TIdUDPListenerThread::HandOver(TIdSocketHandle& binding, std::size_t index) {
  if (!batch_.HasSender(index)) return false;
  TDatagramLosses& losses = binding.Losses();
  if (batch_.Truncated(index)) {
    losses.AddTooLong();
    return true;
  }
  try {
    // Inside the guard: a failure here too costs this datagram only, not the
    // listener (which would end while Active still reads true).
    binding.RecordSender(batch_.Sender(index));
    delivery_.Deliver(batch_.Bytes(index), batch_.Length(index), binding);
  } catch (...) {
    // One datagram's failure, wherever it arose, costs that datagram only.
    losses.AddHandlingFailed();
  }
  return true;
}

void TIdUDPListenerThread::Deliver(const char* data, std::size_t size, TIdSocketHandle& binding) {
  delivery_.Deliver(data, size, binding);
}

void TIdUDPListenerThread::DeliverBatchEnd() { delivery_.DeliverBatchEnd(); }
