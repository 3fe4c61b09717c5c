#include "PendingRows.h"

#include <algorithm>
#include <utility>

bool TPendingRows::Push(TRowRing& rows) {
  if (rows.empty()) return false;
  const std::uint32_t limit = Limit();
  const std::lock_guard lock(mutex_);
  // Rows that the bound would push out again at once are only counted.
  const std::size_t kept = std::min<std::size_t>(rows.size(), limit);
  // The one step that can fail comes before any change: a failure leaves the
  // queue as it was, so rows never sit in a queue whose emptiness the caller
  // was not told of, which would leave them without a wake-up for good.
  queued_.Rows.ReserveGrowing(std::min<std::size_t>(queued_.Rows.size() + kept, limit));
  const bool wasEmpty = queued_.Empty();
  queued_.LastReceived = rows.back().Received;
  const std::size_t skipped = rows.size() - kept;
  queued_.Dropped += static_cast<std::uint32_t>(skipped);
  MakeRoom(kept, limit);
  for (std::size_t i = skipped; i < rows.size(); ++i) SwapIntoNewSlot(rows[i]);
  rows.Clear();
  return wasEmpty;
}

void TPendingRows::MakeRoom(std::size_t incoming, std::uint32_t limit) {
  TRowRing& rows = queued_.Rows;
  // More than `incoming` leave only after the limit was lowered.
  const std::size_t total = rows.size() + incoming;
  if (total <= limit) return;
  const std::size_t leaving = std::min(rows.size(), total - limit);
  rows.PopFront(leaving);
  queued_.Dropped += static_cast<std::uint32_t>(leaving);
}

void TPendingRows::SwapIntoNewSlot(TSyslogRow& row) {
  TSyslogRow& slot = queued_.Rows.PushBack();
  slot.Texts.swap(row.Texts);
  std::swap(slot.Received, row.Received);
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
