#pragma once

#include <cstddef>
#include <cstdint>

#include "ReceptionSource.h"

class TDatagramBatch;
class TIdSocketHandle;

// One datagram socket as a source of the listener. In its turn it takes the
// datagrams waiting there, up to kBatchesPerPass batches of up to
// TDatagramBatch::kSlots, and hands each over in arrival order with its
// sender recorded in the binding, ending the delivery after the datagrams of
// each batch. What it loses is counted in the binding's losses, never
// raised: datagrams too long, whose handling failed (a failing batch end
// counts as one), that the system dropped (its drop counter, taken at every
// wake-up), that a stop kept from being handed over; and failed receive calls.
//
// Threads as TReceptionSource's.
class TUdpBatchSource final : public TReceptionSource {
 public:
  // Batches that one socket may deliver in one turn before the next source
  // gets its turn, so that a flooded socket cannot starve the others.
  static constexpr std::size_t kBatchesPerPass = 4;

  // `binding` holds an open datagram socket. `batch` may be shared by the
  // sources of one listener, which serves one at a time. Both must outlive
  // this source.
  TUdpBatchSource(TIdSocketHandle& binding, TDatagramBatch& batch);

  std::size_t MostWatched() const override { return 1; }
  void Watch(TEpoll& loop, std::uint64_t firstTag) override;
  void MarkReady(std::uint64_t tag) override;
  void TakeSystemCounts() noexcept override;
  void Serve(TDelivery& delivery, const TStopRequest& stop) override;

 private:
  // Hands over the `count` datagrams of one receive, then ends the delivery.
  // False when a stop or a shut-down socket cut them short.
  bool HandOverAll(std::size_t count, TDelivery& delivery, const TStopRequest& stop);
  void EndBatch(TDelivery& delivery);
  // The datagrams among [first, count) of the batch that a stop kept from
  // being handed over: received all the same, so counted as lost.
  void CountDiscardedOnStop(std::size_t first, std::size_t count);
  // False when the socket turned out to be shut down.
  bool HandOver(std::size_t index, TDelivery& delivery);

  TIdSocketHandle& binding_;
  TDatagramBatch& batch_;
  bool ready_ = false;
};
