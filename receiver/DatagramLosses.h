#pragma once

#include <atomic>
#include <cstdint>

#include "LossCounts.h"

// Datagrams that one binding lost, by cause, counted since the binding was
// made (across activations). The listener thread is the only writer; any
// thread may read without a lock.
class TDatagramLosses {
 public:
  // Dropped by the system at the socket: mostly because its receive buffer
  // was full, but the system's count also holds drops for other reasons.
  std::uint64_t SystemDropped() const { return systemDropped_.load(std::memory_order_relaxed); }
  // Longer than the listener's buffer, so dropped whole.
  std::uint64_t TooLong() const { return tooLong_.load(std::memory_order_relaxed); }
  // Received, but HandleDatagram or a handler failed.
  std::uint64_t HandlingFailed() const { return handlingFailed_.load(std::memory_order_relaxed); }
  // Receive calls that failed; a failed call loses an unknown number of
  // datagrams, mostly none, so it is not in Total.
  std::uint64_t ReceiveFailed() const { return receiveFailed_.load(std::memory_order_relaxed); }
  // Received in a batch that switching off cut short, so never handed over.
  std::uint64_t DiscardedOnStop() const { return discardedOnStop_.load(std::memory_order_relaxed); }
  // All of them at one moment, as a value.
  TLossCounts Counts() const;
  // The datagrams lost, as TLossCounts::Lost counts them.
  std::uint64_t Total() const { return Counts().Lost(); }

  // Listener thread. `cumulative` is the socket's own drop counter as the
  // system reports it; the growth since the last report is counted. The
  // counter is 32 bits wide and wraps.
  void TakeSystemDropCounter(std::uint32_t cumulative);
  void AddTooLong() { Increment(tooLong_, 1); }
  void AddHandlingFailed() { Increment(handlingFailed_, 1); }
  void AddReceiveFailed() { Increment(receiveFailed_, 1); }
  void AddDiscardedOnStop(std::uint64_t count) { Increment(discardedOnStop_, count); }

  // A new socket starts its drop counter at 0. Only while no listener runs.
  void NewSocket() { systemDropMark_ = 0; }

 private:
  // One writer, so no read-modify-write instruction is needed.
  static void Increment(std::atomic<std::uint64_t>& counter, std::uint64_t by) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
  }

  std::atomic<std::uint64_t> systemDropped_{0};
  std::atomic<std::uint64_t> tooLong_{0};
  std::atomic<std::uint64_t> handlingFailed_{0};
  std::atomic<std::uint64_t> receiveFailed_{0};
  std::atomic<std::uint64_t> discardedOnStop_{0};
  std::uint32_t systemDropMark_ = 0;
};
