#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "DateTime.h"
#include "RowRing.h"
#include "SyslogRow.h"

// The first-in first-out hand-off of rows from the listener thread to the main
// thread, under a lock of its own that is held only to put in or take out.
//
// Bounded: it keeps at most Limit() rows, the newest. A row pushed beyond that
// pushes the oldest queued row out; such a row would have been trimmed from the
// list anyway, so it is only counted (Taken::Dropped), which keeps the message
// counter exact and memory bounded under any flood while the limit is bounded.
//
// Rows are swapped in and out, never copied or freed: the queue and the batch
// the main thread took last trade places at every Take, so both keep their
// slots and the slots their texts' storage.
class TPendingRows {
 public:
  // What the main thread takes out at once, oldest row first.
  struct Taken {
    TRowRing Rows;
    // Rows received before Rows.front() and left out, counted modulo 2^32.
    std::uint32_t Dropped = 0;
    // Time of reception of the newest row received, kept or dropped.
    TDateTime LastReceived = 0;
    // True when nothing at all was received since the last Take.
    bool Empty() const { return Rows.empty() && Dropped == 0; }
  };

  explicit TPendingRows(std::uint32_t limit = UINT32_MAX) : limit_(limit) {}

  // Any thread (the listener). Queues every row of `rows`, oldest first, under
  // one lock; never waits for the main thread. `rows` ends empty, its slots
  // holding texts of the queue's slots in exchange: storage to fill again, with
  // stale contents. True when the queue was empty before: the caller then wakes
  // the main thread once. When the slots cannot be made, the
  // failure propagates with the queue and `rows` unchanged. Nothing to push:
  // false.
  bool Push(TRowRing& rows);

  // Main thread. Takes everything queued so far into `taken`, whose former
  // rows go back to the queue as storage; the queue is empty afterwards.
  void Take(Taken& taken);
  // The same into a new batch.
  Taken Take();

  // Any thread. The bound is the list's row limit, copied here for the producer.
  std::uint32_t Limit() const { return limit_.load(std::memory_order_relaxed); }
  void SetLimit(std::uint32_t limit) { limit_.store(limit, std::memory_order_relaxed); }

 private:
  // Drops the oldest queued rows so that `incoming` more keep to `limit`.
  void MakeRoom(std::size_t incoming, std::uint32_t limit);
  void SwapIntoNewSlot(TSyslogRow& row);

  std::mutex mutex_;
  Taken queued_;
  std::atomic<std::uint32_t> limit_;
};
