#include "PendingRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RowRing.h"

namespace {

TSyslogRow Row(std::uint64_t id) {
  TSyslogRow row;
  row.Texts[6] = std::to_string(id);
  row.Received = static_cast<double>(id);
  return row;
}

std::uint64_t Id(const TSyslogRow& row) { return std::stoull(row.Texts[6]); }

// Pushes `row` as a batch of one; `row` gets the texts of a queue slot back.
bool PushOne(TPendingRows& pending, TSyslogRow& row) {
  TRowRing rows;
  rows.PushBack().Texts.swap(row.Texts);
  rows[0].Received = row.Received;
  const bool wasEmpty = pending.Push(rows);
  rows.PushBack().Texts.swap(row.Texts);
  return wasEmpty;
}
bool PushOne(TPendingRows& pending, TSyslogRow&& row) { return PushOne(pending, row); }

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
  TSyslogRow row = Row(0);
  row.Texts[2] = std::string(100, 'h');
  const char* storage = row.Texts[2].data();
  PushOne(pending, row);
  pending.Take(taken);
  EXPECT_EQ(taken.Rows[0].Texts[2].data(), storage);
  pending.Take(taken);  // the batch taken before goes back to the queue
  EXPECT_TRUE(taken.Empty());
  TSyslogRow next = Row(1);
  PushOne(pending, next);
  EXPECT_EQ(next.Texts[2].data(), storage);
  pending.Take(taken);
  ASSERT_EQ(taken.Rows.size(), 1u);
  EXPECT_EQ(taken.Rows[0].Texts[6], "1");
  EXPECT_EQ(taken.LastReceived, 1.0);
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
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) ASSERT_EQ(Id(taken.Rows[i]), expected++);
    EXPECT_EQ(taken.LastReceived, static_cast<double>(expected - 1));
    if (++takes % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  producer.join();
  EXPECT_EQ(expected, kRows) << "a wake-up was lost";
  pending.Take(taken);
  EXPECT_TRUE(taken.Empty());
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
    TRowRing rows;
    for (std::uint64_t id = c.queued; id < c.queued + c.batch; ++id) rows.PushBack() = Row(id);
    const bool wasEmpty = batched.Push(rows);
    EXPECT_EQ(wasEmpty, c.queued == 0 && c.batch > 0);
    EXPECT_TRUE(rows.empty());
    const TPendingRows::Taken expected = oneByOne.Take();
    const TPendingRows::Taken got = batched.Take();
    EXPECT_EQ(got.Dropped, expected.Dropped);
    EXPECT_EQ(got.LastReceived, expected.LastReceived);
    ASSERT_EQ(got.Rows.size(), expected.Rows.size());
    for (std::size_t i = 0; i < got.Rows.size(); ++i) {
      EXPECT_EQ(got.Rows[i].Texts, expected.Rows[i].Texts) << i;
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
    TRowRing rows;
    for (std::uint64_t id = 0; id < kRows;) {
      for (std::uint64_t i = 0; i < kBatch; ++i, ++id) {
        TSyslogRow& row = rows.PushBack();
        row.Texts[6] = std::to_string(id);
        row.Received = static_cast<double>(id);
      }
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
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) ASSERT_EQ(Id(taken.Rows[i]), expected++);
    ASSERT_EQ(expected % kBatch, 0u) << "a batch was split";
  }
  producer.join();
  EXPECT_EQ(expected, kRows) << "a wake-up was lost";
}

}  // namespace
