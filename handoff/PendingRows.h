#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "DateTime.h"
#include "PackedRows.h"
#include "SyslogRow.h"

// The first-in first-out hand-off of rows from the listener thread to the main
// thread, under a lock of its own that is held only to put in or take out.
//
// Bounded: it keeps at most Limit() rows, the newest. A row pushed beyond that
// pushes the oldest queued row out; such a row would have been trimmed from the
// list anyway, so it is only counted (Taken::Dropped), which keeps the message
// counter exact and memory bounded under any flood while the limit is bounded.
//
// Full() tells a producer that can wait without losing anything (a TCP
// connection, which the sender's flow control then slows) to hold back: the
// queue reached a fixed bound of its own, in rows or bytes, which does not
// depend on the row limit, so a small limit never holds a producer back.
//
// Rows travel packed (TPackedRows). The queue and the batch the main thread
// took last trade places at every Take, so both keep their storage, up to
// HandOffSpareChunks spare chunks each.
class TPendingRows {
 public:
  // Enough for a flood of full datagrams between two takes to reuse storage.
  static constexpr std::size_t HandOffSpareChunks = 16;
  // The queue is full from this many rows, or this many bytes of storage, on.
  static constexpr std::size_t FullRows = 64 * 1024;
  static constexpr std::size_t FullBytes = 16 * 1024 * 1024;

  // What the main thread takes out at once, oldest row first.
  struct Taken {
    TPackedRows Rows{HandOffSpareChunks};
    // Rows received before the first of Rows and left out, counted modulo 2^32.
    std::uint32_t Dropped = 0;
    // Time of reception of the newest row received, kept or dropped.
    TDateTime LastReceived = 0;
    // True when nothing at all was received since the last Take.
    bool Empty() const { return Rows.empty() && Dropped == 0; }
  };

  explicit TPendingRows(std::uint32_t limit = UINT32_MAX) : limit_(limit) {}

  // Any thread (the listener). Queues copies of the rows of `rows`, oldest
  // first, under one lock, and empties `rows`, which keeps its storage. Never
  // waits for the main thread. True when the queue was empty before: the
  // caller then wakes the main thread once. When memory runs out, the failure
  // propagates with the queue and `rows` unchanged. Nothing to push: false.
  bool Push(TPackedRows& rows);

  // Main thread. Takes everything queued so far into `taken`, whose former
  // rows' storage goes back to the queue; the queue is empty afterwards.
  void Take(Taken& taken);
  // The same into a new batch.
  Taken Take();

  // Any thread. The bound is the list's row limit, copied here for the producer.
  std::uint32_t Limit() const { return limit_.load(std::memory_order_relaxed); }
  void SetLimit(std::uint32_t limit) { limit_.store(limit, std::memory_order_relaxed); }

  // Any thread, without the lock: true while the queued rows reach FullRows
  // or their storage FullBytes, as of the last push or take.
  bool Full() const { return full_.load(std::memory_order_relaxed); }

 private:
  // Drops the oldest queued rows beyond `limit`, counting them.
  void TrimTo(std::uint32_t limit);
  // Under the lock, after every change of the queue.
  void UpdateFull();

  std::mutex mutex_;
  Taken queued_;
  std::atomic<std::uint32_t> limit_;
  std::atomic<bool> full_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};
