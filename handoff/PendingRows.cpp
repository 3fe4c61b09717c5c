#include "PendingRows.h"

#include <utility>

bool TPendingRows::Push(TSyslogRow& row) {
  const std::uint32_t limit = Limit();
  const std::lock_guard lock(mutex_);
  const bool wasEmpty = queued_.Empty();
  queued_.LastReceived = row.Received;
  TRowRing& rows = queued_.Rows;
  // More than one leaves only after the limit was lowered.
  if (!rows.empty() && rows.size() >= limit) {
    const std::size_t leaving = rows.size() - (limit == 0 ? 0 : limit - 1);
    rows.PopFront(leaving);
    queued_.Dropped += static_cast<std::uint32_t>(leaving);
  }
  if (limit == 0) {
    ++queued_.Dropped;
    return wasEmpty;
  }
  TSyslogRow& slot = rows.PushBack();
  slot.Texts.swap(row.Texts);
  std::swap(slot.Received, row.Received);
  return wasEmpty;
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
