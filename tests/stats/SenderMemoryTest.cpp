// The memory of the sender counts stays within its bound under a flood of
// spoofed addresses: a million senders take no more than the first ten
// thousand did, and once the keys have their room, counting allocates
// nothing. The binary's replaced operator new weighs what is held.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "SenderCounter.h"
#include "ThreadAllocationCounter.h"

namespace {

TEST(SenderMemoryTest, AMillionSpoofedSendersTakeNoMoreMemoryThanTheBound) {
  // Made before counting: the peers' own texts are not the counter's.
  std::string peer;
  peer.reserve(64);
  const auto countFrom = [&](std::uint32_t n) {
    peer.assign("127.");
    peer += std::to_string((n >> 16) & 0xFF);
    peer += '.';
    peer += std::to_string((n >> 8) & 0xFF);
    peer += '.';
    peer += std::to_string(n & 0xFF);
  };
  CountAllocationsOnThisThread();
  const std::int64_t before = CountedLiveBytes();
  TSenderCounter counter;
  std::uint32_t n = 1;
  const std::string host = "a-host-name-longer-than-short-strings";
  for (; n <= 2 * TSenderCounter::DefaultCapacity; ++n) {
    countFrom(n);
    counter.Count(host, peer, n);
  }
  const std::int64_t warm = CountedLiveBytes() - before;
  const std::uint64_t allocations = CountedAllocations();
  for (; n <= 1'000'000; ++n) {
    countFrom(n);
    counter.Count(host, peer, n);
  }
  EXPECT_EQ(counter.Size(), TSenderCounter::DefaultCapacity);
  EXPECT_EQ(CountedLiveBytes() - before, warm);
  EXPECT_EQ(CountedAllocations(), allocations);
  // About 100 bytes per sender held and 4 per hash slot.
  EXPECT_LT(warm, 3 * 1024 * 1024);
}

}  // namespace
