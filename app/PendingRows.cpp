#include "PendingRows.h"

#include <utility>

bool TPendingRows::Push(TSyslogRow&& row) {
  const std::uint32_t limit = Limit();
  // The row that leaves is destroyed after the lock is released. (More than one
  // leaves only after the limit was lowered; those go under the lock.)
  TSyslogRow leaving;
  bool wasEmpty = false;
  {
    const std::lock_guard lock(mutex_);
    wasEmpty = queued_.Empty();
    queued_.LastReceived = row.Received;
    while (!queued_.Rows.empty() && queued_.Rows.size() >= limit) {
      leaving = std::move(queued_.Rows.front());
      queued_.Rows.pop_front();
      ++queued_.Dropped;
    }
    if (limit == 0) {
      ++queued_.Dropped;
      leaving = std::move(row);
    } else {
      queued_.Rows.push_back(std::move(row));
    }
  }
  return wasEmpty;
}

TPendingRows::Taken TPendingRows::Take() {
  Taken taken;
  const std::lock_guard lock(mutex_);
  std::swap(taken, queued_);
  return taken;
}
