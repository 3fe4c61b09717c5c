#include "PendingRows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"

namespace {

TSyslogRow Row(std::uint64_t id) {
  TSyslogRow row;
  row.Texts[6] = std::to_string(id);
  row.Received = static_cast<double>(id);
  return row;
}

std::uint64_t Id(const TSyslogRow& row) { return std::stoull(row.Texts[6]); }

// Pushes `row` as a batch of one.
bool PushOne(TPendingRows& pending, const TSyslogRow& row) {
  TPackedRows rows;
  rows.Append(row);
  return pending.Push(rows);
}

// Joins the producer however the consumer's checks end; it never waits for them.
struct JoinAtExit {
  std::thread& thread;
  ~JoinAtExit() {
    if (thread.joinable()) thread.join();
  }
};

// The wake-ups that a producer posts when Push answers true, taken one by one
// by the consumer as the main thread takes its events.
class WakeUps {
 public:
  void Post() {
    const std::lock_guard lock(mutex_);
    ++posted_;
    changed_.notify_one();
  }
  // False when none came within a generous bound: a wake-up was lost.
  bool Await() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return posted_ > 0; })) {
      return false;
    }
    --posted_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t posted_ = 0;
};

TEST(PendingRowsHandOffTest, StorageGoesRoundFromProducerToConsumerAndBack) {
  TPendingRows pending(10);
  TPendingRows::Taken taken;
  TPackedRows batch;
  TSyslogRow row = Row(0);
  row.Texts[2] = std::string(100, 'h');
  batch.Append(row);
  EXPECT_TRUE(pending.Push(batch));
  EXPECT_TRUE(batch.empty());
  pending.Take(taken);
  ASSERT_EQ(taken.Rows.size(), 1u);
  EXPECT_EQ(taken.Rows.Text(0, 2), row.Texts[2]);
  const std::size_t held = taken.Rows.MemoryBytes();
  pending.Take(taken);  // the batch taken before goes back to the queue
  EXPECT_TRUE(taken.Empty());
  batch.Append(Row(1));
  EXPECT_TRUE(pending.Push(batch));
  pending.Take(taken);
  ASSERT_EQ(taken.Rows.size(), 1u);
  EXPECT_EQ(taken.Rows.Text(0, 6), "1");
  EXPECT_EQ(taken.LastReceived, 1.0);
  // The same chunk and block: only the spare lists' bookkeeping may differ.
  EXPECT_LT(taken.Rows.MemoryBytes(), held + 1024);
}

TEST(PendingRowsTest, KeepsTheNewestRowsAndCountsTheOthers) {
  TPendingRows pending(3);
  EXPECT_TRUE(PushOne(pending, Row(0)));
  for (std::uint64_t id = 1; id < 10; ++id) EXPECT_FALSE(PushOne(pending, Row(id)));
  TPendingRows::Taken taken = pending.Take();
  ASSERT_EQ(taken.Rows.size(), 3u);
  EXPECT_EQ(taken.Rows.front().Texts[6], "7");
  EXPECT_EQ(taken.Rows.back().Texts[6], "9");
  EXPECT_EQ(taken.Dropped, 7u);
  EXPECT_EQ(taken.LastReceived, Row(9).Received);
  EXPECT_TRUE(pending.Take().Empty());
  EXPECT_TRUE(PushOne(pending, Row(10)));  // empty again: the next push wakes
}

TEST(PendingRowsTest, LimitZeroKeepsNoRowButCountsAndTimesThem) {
  TPendingRows pending(5);
  PushOne(pending, Row(0));
  PushOne(pending, Row(1));
  pending.SetLimit(0);
  PushOne(pending, Row(2));
  const TPendingRows::Taken taken = pending.Take();
  EXPECT_TRUE(taken.Rows.empty());
  EXPECT_FALSE(taken.Empty());
  EXPECT_EQ(taken.Dropped, 3u);
  EXPECT_EQ(taken.LastReceived, Row(2).Received);
}

// A producer thread queues rows 0..N-1 one at a time and wakes the consumer
// whenever Push answers true; the consumer takes only when woken, as the window
// does. A wrong answer fails: a lost wake-up leaves rows untaken, a needless one
// finds the queue empty. Every row either arrives, in order, or is counted as
// dropped just before the first row of a take.
TEST(PendingRowsHandOffTest, AThreadedProducerLosesNothingKeepsOrderAndTheBound) {
  constexpr std::uint64_t kRows = 200000;
  constexpr std::uint32_t kLimit = 100;
  TPendingRows pending(kLimit);
  WakeUps wakeUps;
  std::thread producer([&] {
    TSyslogRow row;
    for (std::uint64_t id = 0; id < kRows; ++id) {
      row.Texts[6] = std::to_string(id);
      row.Received = static_cast<double>(id);
      if (PushOne(pending, row)) wakeUps.Post();
    }
  });
  const JoinAtExit joined{producer};
  TPendingRows::Taken taken;
  std::uint64_t expected = 0;  // the id of the next row received
  std::uint64_t takes = 0;
  while (expected < kRows && wakeUps.Await()) {
    pending.Take(taken);
    ASSERT_FALSE(taken.Empty()) << "woken for an empty queue";
    ASSERT_LE(taken.Rows.size(), kLimit);
    expected += taken.Dropped;
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) {
      ASSERT_EQ(Id(taken.Rows.Row(i)), expected++);
    }
    EXPECT_EQ(taken.LastReceived, static_cast<double>(expected - 1));
    if (++takes % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  producer.join();
  EXPECT_EQ(expected, kRows) << "a wake-up was lost";
  pending.Take(taken);
  EXPECT_TRUE(taken.Empty());
}

// Pushes rows one by one, each with `textBytes` more bytes, until Full()
// turns true or `count` rows went in; gives how many went in.
std::uint64_t PushUntilFull(TPendingRows& pending, std::uint64_t count, std::size_t textBytes) {
  std::uint64_t pushed = 0;
  for (; pushed < count && !pending.Full(); ++pushed) {
    TSyslogRow row = Row(pushed);
    row.Texts[2] = std::string(textBytes, 'h');
    PushOne(pending, row);
  }
  return pushed;
}

struct FullCase {
  const char* name;
  std::uint32_t limit;
  std::size_t textBytes;  // per row, besides its id
  std::uint64_t count;    // rows to push at most
};

// Full() is the queue's own bound in rows or bytes, whatever the list's row
// limit: a small limit drops the oldest rows as before and never reports
// full, a large one reports full once the rows or their storage reach the
// bound, and a take empties it.
TEST(PendingRowsFullTest, FullAtTheFixedBoundOfRowsOrBytesAndNotBeforeWhateverTheLimit) {
  constexpr std::size_t kLongRow = 8192;
  constexpr std::uint64_t kManyRows = 4 * TPendingRows::FullRows;
  constexpr std::uint64_t kManyLongRows = 4 * TPendingRows::FullBytes / kLongRow;
  const FullCase cases[] = {
      {"small rows, no limit: the row bound", UINT32_MAX, 0, kManyRows},
      {"long rows, no limit: the byte bound", UINT32_MAX, kLongRow, kManyLongRows},
      {"a limit of 1000 rows: never full, rows dropped", 1000, 0, kManyRows},
      {"a limit of 1000 long rows: under the byte bound", 1000, kLongRow, kManyLongRows},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPendingRows pending(c.limit);
    EXPECT_FALSE(pending.Full());
    const std::uint64_t pushed = PushUntilFull(pending, c.count, c.textBytes);
    const TPendingRows::Taken taken = pending.Take();
    EXPECT_FALSE(pending.Full()) << "a take leaves room";
    EXPECT_EQ(taken.Rows.size() + taken.Dropped, pushed) << "every row kept or counted";
    if (c.limit != UINT32_MAX) {
      EXPECT_EQ(pushed, c.count) << "the list's limit must not hold the producer back";
      EXPECT_EQ(taken.Rows.size(), c.limit);
    } else if (c.textBytes == 0) {
      EXPECT_EQ(pushed, TPendingRows::FullRows);
    } else {
      EXPECT_LE(pushed * kLongRow, TPendingRows::FullBytes);
      EXPECT_GE(pushed * kLongRow, TPendingRows::FullBytes / 2);
    }
  }
}

// A producer that, like the TCP listener, waits while the queue is full
// loses nothing and keeps the queue within the bound plus one batch. The
// consumer takes only once the queue is full (or the producer is done), and
// that take lets the producer go on.
TEST(PendingRowsFullTest, AProducerThatWaitsWhileFullLosesNothingAndStaysWithinTheBound) {
  constexpr std::uint64_t kBatch = 64;
  constexpr std::uint64_t kRows = 3 * TPendingRows::FullRows;
  constexpr std::chrono::seconds kGenerous{30};
  TPendingRows pending;
  std::atomic<bool> done{false};
  std::atomic<bool> heldForGood{false};
  std::thread producer([&] {
    TPackedRows rows;
    for (std::uint64_t id = 0; id < kRows;) {
      if (!WaitUntil([&] { return !pending.Full(); }, kGenerous)) {
        heldForGood = true;
        break;
      }
      for (std::uint64_t i = 0; i < kBatch; ++i, ++id) rows.Append(Row(id));
      pending.Push(rows);
    }
    done = true;
  });
  const JoinAtExit joined{producer};
  TPendingRows::Taken taken;
  std::uint64_t expected = 0;
  int fullTakes = 0;
  while (expected < kRows && !heldForGood) {
    ASSERT_TRUE(WaitUntil([&] { return pending.Full() || done; }, kGenerous));
    fullTakes += pending.Full() ? 1 : 0;
    pending.Take(taken);
    ASSERT_EQ(taken.Dropped, 0u);
    ASSERT_LE(taken.Rows.size(), TPendingRows::FullRows + kBatch);
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) {
      ASSERT_EQ(Id(taken.Rows.Row(i)), expected++);
    }
  }
  producer.join();
  EXPECT_FALSE(heldForGood) << "a take did not clear Full()";
  EXPECT_EQ(expected, kRows);
  EXPECT_GE(fullTakes, 2);
}

struct BatchCase {
  std::uint64_t queued;  // rows 0.. pushed one by one before the batch
  std::uint64_t batch;   // the rows after them, pushed as one batch
  std::uint32_t limit;
};

// What a batch leaves in the queue must be what its rows pushed one by one
// leave: the same rows kept, the same count dropped, the newest time.
TEST(PendingRowsBatchTest, ABatchEndsAsItsRowsPushedOneByOne) {
  const BatchCase cases[] = {
      {0, 3, 10}, {5, 3, 10},  {8, 5, 10}, {0, 15, 10}, {4, 15, 10},
      {3, 1, 3},  {0, 64, 64}, {2, 3, 0},  {0, 0, 5},   {7, 0, 5},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.queued << " queued, " << c.batch << " in the batch, limit " << c.limit);
    TPendingRows oneByOne(c.limit);
    TPendingRows batched(c.limit);
    for (std::uint64_t id = 0; id < c.queued + c.batch; ++id) PushOne(oneByOne, Row(id));
    for (std::uint64_t id = 0; id < c.queued; ++id) PushOne(batched, Row(id));
    TPackedRows rows;
    for (std::uint64_t id = c.queued; id < c.queued + c.batch; ++id) rows.Append(Row(id));
    const bool wasEmpty = batched.Push(rows);
    EXPECT_EQ(wasEmpty, c.queued == 0 && c.batch > 0);
    EXPECT_TRUE(rows.empty());
    const TPendingRows::Taken expected = oneByOne.Take();
    const TPendingRows::Taken got = batched.Take();
    EXPECT_EQ(got.Dropped, expected.Dropped);
    EXPECT_EQ(got.LastReceived, expected.LastReceived);
    ASSERT_EQ(got.Rows.size(), expected.Rows.size());
    for (std::size_t i = 0; i < got.Rows.size(); ++i) {
      EXPECT_EQ(got.Rows.Row(i).Texts, expected.Rows.Row(i).Texts) << i;
    }
  }
}

// A producer thread hands rows 0..N-1 over in batches as the listener does and
// wakes the consumer as the previous test does. Each batch goes in under one
// lock, so a take never splits one: every take ends on a batch's last row.
TEST(PendingRowsBatchTest, AThreadedProducerHandsWholeBatchesInOrder) {
  constexpr std::uint64_t kBatch = 64;
  constexpr std::uint64_t kRows = kBatch * 2000;
  constexpr std::uint32_t kLimit = 1000;
  TPendingRows pending(kLimit);
  WakeUps wakeUps;
  std::thread producer([&] {
    TPackedRows rows;
    for (std::uint64_t id = 0; id < kRows;) {
      for (std::uint64_t i = 0; i < kBatch; ++i, ++id) rows.Append(Row(id));
      if (pending.Push(rows)) wakeUps.Post();
    }
  });
  const JoinAtExit joined{producer};
  TPendingRows::Taken taken;
  std::uint64_t expected = 0;
  while (expected < kRows && wakeUps.Await()) {
    pending.Take(taken);
    ASSERT_FALSE(taken.Empty()) << "woken for an empty queue";
    ASSERT_LE(taken.Rows.size(), kLimit);
    expected += taken.Dropped;
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) {
      ASSERT_EQ(Id(taken.Rows.Row(i)), expected++);
    }
    ASSERT_EQ(expected % kBatch, 0u) << "a batch was split";
  }
  producer.join();
  EXPECT_EQ(expected, kRows) << "a wake-up was lost";
}

}  // namespace
