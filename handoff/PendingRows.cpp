#include "PendingRows.h"

#include <algorithm>
#include <utility>

bool TPendingRows::Push(TPackedRows& rows) {
  if (rows.empty()) return false;
  const std::uint32_t limit = Limit();
  const std::lock_guard lock(mutex_);
  const bool wasEmpty = queued_.Empty();
  queued_.LastReceived = rows.Received(rows.size() - 1);
  // Rows that the bound would push out again at once are only counted.
  const std::size_t kept = std::min<std::size_t>(rows.size(), limit);
  const std::size_t skipped = rows.size() - kept;
  queued_.Dropped += static_cast<std::uint32_t>(skipped);
  rows.PopFront(skipped);
  MakeRoom(kept, limit);
  std::size_t done = 0;
  try {
    for (; done < kept; ++done) queued_.Rows.Append(rows, done, 1);
  } catch (...) {
    rows.PopFront(done);
    throw;
  }
  rows.Clear();
  return wasEmpty;
}

bool TPendingRows::Push(const TSyslogRow& row) {
  TPackedRows one;
  one.Append(row);
  return Push(one);
}

void TPendingRows::MakeRoom(std::size_t incoming, std::uint32_t limit) {
  TPackedRows& rows = queued_.Rows;
  // More than `incoming` leave only after the limit was lowered.
  const std::size_t total = rows.size() + incoming;
  if (total <= limit) return;
  const std::size_t leaving = std::min(rows.size(), total - limit);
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
}

TPendingRows::Taken TPendingRows::Take() {
  Taken taken;
  Take(taken);
  return taken;
}
