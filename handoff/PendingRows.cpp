#include "PendingRows.h"

#include <algorithm>
#include <utility>

bool TPendingRows::Push(TPackedRows& rows) {
  if (rows.empty()) return false;
  const std::uint32_t limit = Limit();
  const std::lock_guard lock(mutex_);
  // Rows that the bound would push out again at once are only counted.
  const std::size_t kept = std::min<std::size_t>(rows.size(), limit);
  const std::size_t skipped = rows.size() - kept;
  // The one step that can fail comes before any other change, and a failure
  // takes back what it appended: the queue stays as it was, so rows never sit
  // in a queue whose emptiness the caller was not told of, which would leave
  // them without a wake-up for good.
  const std::size_t held = queued_.Rows.size();
  try {
    queued_.Rows.Append(rows, skipped, kept);
  } catch (...) {
    queued_.Rows.PopBack(queued_.Rows.size() - held);
    throw;
  }
  const bool wasEmpty = held == 0 && queued_.Dropped == 0;
  queued_.LastReceived = rows.Received(rows.size() - 1);
  queued_.Dropped += static_cast<std::uint32_t>(skipped);
  TrimTo(limit);
  UpdateFull();
  rows.Clear();
  return wasEmpty;
}

void TPendingRows::UpdateFull() {
  const TPackedRows& rows = queued_.Rows;
  full_.store(rows.size() >= FullRows || rows.MemoryBytes() >= FullBytes,
              std::memory_order_relaxed);
}

void TPendingRows::TrimTo(std::uint32_t limit) {
  TPackedRows& rows = queued_.Rows;
  if (rows.size() <= limit) return;
  // The rows queued before leave first; more than a batch's worth only after
  // the limit was lowered.
  const std::size_t leaving = rows.size() - limit;
  rows.PopFront(leaving);
  queued_.Dropped += static_cast<std::uint32_t>(leaving);
}

void TPendingRows::Take(Taken& taken) {
  taken.Rows.Clear();
  taken.Dropped = 0;
  taken.LastReceived = 0;
  const std::lock_guard lock(mutex_);
  taken.Rows.swap(queued_.Rows);
  std::swap(taken.Dropped, queued_.Dropped);
  std::swap(taken.LastReceived, queued_.LastReceived);
  UpdateFull();
}

TPendingRows::Taken TPendingRows::Take() {
  Taken taken;
  Take(taken);
  return taken;
}
