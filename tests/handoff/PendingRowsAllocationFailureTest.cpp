// A push whose slots cannot be made must not cost the consumer its wake-up:
// the listener is told to wake the main thread only when it turns the queue
// from empty to non-empty, so rows left in a queue that a failed push did not
// report would never be taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "PendingRows.h"
#include "RowRing.h"
#include "ThreadAllocationCounter.h"

namespace {

void Fill(TRowRing& rows, std::uint64_t first, std::uint64_t count) {
  for (std::uint64_t id = first; id < first + count; ++id) {
    TSyslogRow& row = rows.PushBack();
    row.Texts[6] = std::to_string(id);
    row.Received = static_cast<double>(id);
  }
}

struct FailureCase {
  const char* name;
  std::uint32_t limit;
  std::uint64_t slotsHeld;  // slots the empty queue has from earlier rounds
  std::uint64_t batch;
};

TEST(PendingRowsAllocationFailureTest, AFailedPushNeverLeavesRowsWithoutAWakeUp) {
  const FailureCase cases[] = {
      {"the queue grows in the middle of the batch", 100, 1, 3},
      {"rows beyond the bound were counted before", 2, 0, 5},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPendingRows pending(c.limit);
    TPendingRows::Taken taken;
    TRowRing rows;
    if (c.slotsHeld > 0) {
      Fill(rows, 0, c.slotsHeld);
      pending.Push(rows);
      pending.Take(taken);
      pending.Take(taken);  // the slots go back to the queue
    }
    Fill(rows, 10, c.batch);
    FailAllocationOnThisThreadAfter(0);
    EXPECT_THROW(pending.Push(rows), std::bad_alloc);
    StopFailingAllocations();
    const std::size_t leftOver = rows.size();

    TRowRing next;
    Fill(next, 20, 1);
    const bool woken = pending.Push(next);
    pending.Take(taken);
    ASSERT_FALSE(taken.Empty());
    EXPECT_TRUE(woken) << "rows queued, but no push reported the empty queue";
    // Nothing vanished: every row of the failed batch is queued, counted or still in hand.
    EXPECT_EQ(taken.Rows.size() - 1 + taken.Dropped + leftOver, c.batch);
  }
}

}  // namespace
