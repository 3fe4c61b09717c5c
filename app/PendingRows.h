#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "DateTime.h"
#include "SyslogRow.h"

// The first-in first-out hand-off of rows from the listener thread to the main
// thread, under a lock of its own that is held only to put in or take out.
//
// Bounded: it keeps at most Limit() rows, the newest. A row pushed beyond that
// pushes the oldest queued row out; such a row would have been trimmed from the
// list anyway, so it is only counted (Taken::Dropped), which keeps the message
// counter exact and memory bounded under any flood while the limit is bounded.
class TPendingRows {
 public:
  // What the main thread takes out at once, oldest row first.
  struct Taken {
    std::deque<TSyslogRow> Rows;
    // Rows received before Rows.front() and left out, counted modulo 2^32.
    std::uint32_t Dropped = 0;
    // Time of reception of the newest row received, kept or dropped.
    TDateTime LastReceived = 0;
    // True when nothing at all was received since the last Take.
    bool Empty() const { return Rows.empty() && Dropped == 0; }
  };

  explicit TPendingRows(std::uint32_t limit = UINT32_MAX) : limit_(limit) {}

  // Any thread (the listener). Queues the row; never waits for the main thread.
  // True when the queue was empty before: the caller then posts one wake-up.
  bool Push(TSyslogRow&& row);

  // Main thread. Takes everything queued so far; the queue is empty afterwards.
  Taken Take();

  // Any thread. The bound is the list's row limit, copied here for the producer.
  std::uint32_t Limit() const { return limit_.load(std::memory_order_relaxed); }
  void SetLimit(std::uint32_t limit) { limit_.store(limit, std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  Taken queued_;
  std::atomic<std::uint32_t> limit_;
};
