#include "PendingRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

TSyslogRow Row(std::uint64_t id) {
  TSyslogRow row;
  row.Texts[6] = std::to_string(id);
  row.Received = static_cast<double>(id);
  return row;
}

std::uint64_t Id(const TSyslogRow& row) { return std::stoull(row.Texts[6]); }

TEST(PendingRowsHandOffTest, StorageGoesRoundFromProducerToConsumerAndBack) {
  TPendingRows pending(10);
  TPendingRows::Taken taken;
  TSyslogRow row = Row(0);
  row.Texts[2] = std::string(100, 'h');
  const char* storage = row.Texts[2].data();
  pending.Push(row);
  pending.Take(taken);
  EXPECT_EQ(taken.Rows[0].Texts[2].data(), storage);
  pending.Take(taken);  // the batch taken before goes back to the queue
  EXPECT_TRUE(taken.Empty());
  TSyslogRow next = Row(1);
  pending.Push(next);
  EXPECT_EQ(next.Texts[2].data(), storage);
  pending.Take(taken);
  ASSERT_EQ(taken.Rows.size(), 1u);
  EXPECT_EQ(taken.Rows[0].Texts[6], "1");
  EXPECT_EQ(taken.LastReceived, 1.0);
}

// A producer thread queues rows 0..N-1 as the listener does; the consumer
// takes them as the window does, at its own pace. Every row either arrives,
// in order, or is counted as dropped just before the first row of a batch.
TEST(PendingRowsHandOffTest, AThreadedProducerLosesNothingKeepsOrderAndTheBound) {
  constexpr std::uint64_t kRows = 200000;
  constexpr std::uint32_t kLimit = 100;
  TPendingRows pending(kLimit);
  std::thread producer([&pending] {
    TSyslogRow row;
    for (std::uint64_t id = 0; id < kRows; ++id) {
      row.Texts[6] = std::to_string(id);
      row.Received = static_cast<double>(id);
      pending.Push(row);
    }
  });
  TPendingRows::Taken taken;
  std::uint64_t expected = 0;  // the id of the next row received
  std::uint64_t batches = 0;
  while (expected < kRows) {
    pending.Take(taken);
    if (taken.Empty()) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_LE(taken.Rows.size(), kLimit);
    expected += taken.Dropped;
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) ASSERT_EQ(Id(taken.Rows[i]), expected++);
    EXPECT_EQ(taken.LastReceived, static_cast<double>(expected - 1));
    if (++batches % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  producer.join();
  EXPECT_EQ(expected, kRows);
  pending.Take(taken);
  EXPECT_TRUE(taken.Empty());
}

}  // namespace
