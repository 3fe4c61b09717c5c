#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "StreamCounter.h"

namespace {

using namespace std::chrono_literals;
using Clock = TStreamCounter::Clock;

const Clock::time_point kStart{1000h};

std::uint64_t SumOf(const TStreamCounter::Second& second) {
  std::uint64_t sum = 0;
  for (const std::uint32_t count : second) sum += count;
  return sum;
}

TStreamCounter::Chart ChartOf(const TStreamCounter& counter) {
  TStreamCounter::Chart chart;
  counter.CopyChart(chart);
  return chart;
}

TEST(StreamCounterTest, KnownStreamsGiveExactTotalsAndSeverityCounts) {
  struct Case {
    const char* name;
    std::vector<int> severities;  // one message each, the list repeated `rounds` times
    int rounds;
    std::array<std::uint64_t, 8> expected;
  };
  const Case cases[] = {
      {"nothing", {}, 1, {}},
      {"one of each", {0, 1, 2, 3, 4, 5, 6, 7}, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"mostly informational", {6, 6, 6, 3, 4}, 1000, {0, 0, 0, 1000, 1000, 0, 3000, 0}},
      {"out of range counts as Debug", {-1, 8, 200, 7}, 2, {0, 0, 0, 0, 0, 0, 0, 8}},
  };
  for (const Case& c : cases) {
    TStreamCounter counter(kStart);
    std::uint64_t sent = 0;
    for (int round = 0; round < c.rounds; ++round) {
      for (const int severity : c.severities) {
        // Spread over a few seconds, so the buckets change too.
        counter.Count(severity, kStart + std::chrono::milliseconds(sent++));
      }
    }
    EXPECT_EQ(counter.Total(), sent) << c.name;
    for (int severity = 0; severity < 8; ++severity) {
      EXPECT_EQ(counter.Count(severity), c.expected[static_cast<std::size_t>(severity)])
          << c.name << ", severity " << severity;
    }
  }
}

// A sender paced at 250 messages per second for 30 seconds, every fifth a
// warning: each whole second holds 250, 50 of them warnings.
TEST(StreamCounterTest, APacedSenderGivesItsRateInEveryWholeSecond) {
  constexpr int kPerSecond = 250;
  constexpr int kSeconds = 30;
  TStreamCounter counter(kStart);
  for (int i = 0; i < kPerSecond * kSeconds; ++i) {
    const auto at = kStart + std::chrono::microseconds(std::int64_t{1'000'000} * i / kPerSecond);
    counter.Count(i % 5 == 0 ? 4 : 6, at);
    if (i % kPerSecond == 0 && i > 0) {
      EXPECT_EQ(counter.LastSecond(), std::uint64_t{kPerSecond}) << "at message " << i;
    }
  }
  counter.AdvanceTo(kStart + std::chrono::seconds(kSeconds));
  EXPECT_EQ(counter.LastSecond(), std::uint64_t{kPerSecond});
  EXPECT_EQ(counter.Highest(), std::uint64_t{kPerSecond});
  const TStreamCounter::Chart chart = ChartOf(counter);
  for (int i = 0; i < TStreamCounter::ChartSeconds; ++i) {
    const auto& second = chart[static_cast<std::size_t>(i)];
    const bool sending = i >= TStreamCounter::ChartSeconds - kSeconds;
    EXPECT_EQ(second[4], sending ? 50u : 0u) << "second " << i;
    EXPECT_EQ(second[6], sending ? 200u : 0u) << "second " << i;
    EXPECT_EQ(SumOf(second), sending ? 250u : 0u) << "second " << i;
  }
}

TEST(StreamCounterTest, TheRateFallsWhenTheStreamStopsAndTheHighestStays) {
  TStreamCounter counter(kStart);
  EXPECT_EQ(counter.LastSecond(), 0u);
  for (int i = 0; i < 700; ++i) counter.Count(3, kStart + 2s + std::chrono::milliseconds(i));
  // The second is not whole yet.
  EXPECT_EQ(counter.LastSecond(), 0u);
  EXPECT_EQ(counter.Highest(), 0u);
  counter.AdvanceTo(kStart + 3s);
  EXPECT_EQ(counter.LastSecond(), 700u);
  EXPECT_EQ(counter.Highest(), 700u);
  counter.AdvanceTo(kStart + 4s + 999ms);
  EXPECT_EQ(counter.LastSecond(), 0u);
  EXPECT_EQ(counter.Highest(), 700u);
  counter.Count(3, kStart + 5s);
  counter.AdvanceTo(kStart + 6s);
  EXPECT_EQ(counter.LastSecond(), 1u);
  EXPECT_EQ(counter.Highest(), 700u);
}

TEST(StreamCounterTest, TheChartKeepsTenMinutesAndForgetsWhatIsOlder) {
  TStreamCounter counter(kStart);
  counter.Count(0, kStart);  // second 0
  counter.Count(2, kStart + 10s);
  counter.AdvanceTo(kStart + 600s);  // seconds 0 to 599 are whole
  TStreamCounter::Chart chart = ChartOf(counter);
  EXPECT_EQ(chart[0][0], 1u);
  EXPECT_EQ(chart[10][2], 1u);
  counter.AdvanceTo(kStart + 601s);
  chart = ChartOf(counter);
  EXPECT_EQ(SumOf(chart[0]), 0u);  // second 1
  EXPECT_EQ(chart[9][2], 1u);
  // A jump of a day empties the chart; the counts stay.
  counter.AdvanceTo(kStart + 24h);
  chart = ChartOf(counter);
  for (const auto& second : chart) EXPECT_EQ(SumOf(second), 0u);
  EXPECT_EQ(counter.Total(), 2u);
  EXPECT_EQ(counter.Highest(), 1u);
}

// One message a second for longer than the chart holds, so every slot of its
// ring has been used, then a pause: each second shown holds what it held,
// never what an older second left in its slot.
TEST(StreamCounterTest, ASecondReusingAnOldSlotStartsEmptyAfterAnyPause) {
  constexpr std::int64_t kSent = 1500;  // seconds 0 to 1499, one message each
  for (const std::int64_t pause : {1, 2, 300, 599, 600, 601, 602, 1000, 86400}) {
    SCOPED_TRACE(pause);
    TStreamCounter counter(kStart);
    for (std::int64_t s = 0; s < kSent; ++s) {
      counter.Count(static_cast<int>(s % 8), kStart + std::chrono::seconds(s) + 500ms);
      if (s > 0) {
        ASSERT_EQ(counter.LastSecond(), 1u) << "second " << s;
      }
    }
    const std::int64_t now = kSent - 1 + pause;
    counter.AdvanceTo(kStart + std::chrono::seconds(now));
    const auto sent = [&](std::int64_t second) { return second >= 0 && second < kSent ? 1u : 0u; };
    EXPECT_EQ(counter.LastSecond(), sent(now - 1));
    EXPECT_EQ(counter.Highest(), 1u);
    const TStreamCounter::Chart chart = ChartOf(counter);
    for (int i = 0; i < TStreamCounter::ChartSeconds; ++i) {
      const std::int64_t second = now - TStreamCounter::ChartSeconds + i;
      ASSERT_EQ(SumOf(chart[static_cast<std::size_t>(i)]), sent(second)) << "second " << second;
    }
  }
}

// The busiest second is the one in hand when the clock jumps, at once, by
// more than the chart holds: it stays the highest, and every second shown
// after the jump is empty, whatever its slot of the ring held before.
TEST(StreamCounterTest, TheBusiestSecondBeforeAJumpLongerThanTheChartStaysTheHighest) {
  constexpr std::int64_t kBusy = 700;  // seconds 0 to 699 hold one message each
  constexpr std::uint32_t kBusiest = 5000;
  const struct {
    std::int64_t jump;
    // Where the chart shows the busiest second after the jump; -1: nowhere.
    int shown;
  } cases[] = {
      {1, TStreamCounter::ChartSeconds - 1},
      {TStreamCounter::ChartSeconds, 0},
      {TStreamCounter::ChartSeconds + 1, -1},
      {TStreamCounter::ChartSeconds + 2, -1},
      {2 * (TStreamCounter::ChartSeconds + 1), -1},  // back on the busiest second's slot
      {86400, -1},
      {std::int64_t{10} * 365 * 86400, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jump);
    TStreamCounter counter(kStart);
    for (std::int64_t s = 0; s < kBusy; ++s) counter.Count(1, kStart + std::chrono::seconds(s));
    for (std::uint32_t i = 0; i < kBusiest; ++i) {
      counter.Count(2, kStart + std::chrono::seconds(kBusy) + std::chrono::microseconds(i));
    }
    counter.AdvanceTo(kStart + std::chrono::seconds(kBusy + c.jump));
    EXPECT_EQ(counter.Highest(), kBusiest);
    EXPECT_EQ(counter.LastSecond(), c.jump == 1 ? kBusiest : 0u);
    EXPECT_EQ(counter.Total(), kBusy + kBusiest);
    EXPECT_EQ(counter.Count(2), kBusiest);
    TStreamCounter::Chart chart = ChartOf(counter);
    for (int i = 0; i < TStreamCounter::ChartSeconds; ++i) {
      const std::int64_t second = kBusy + c.jump - TStreamCounter::ChartSeconds + i;
      const std::uint64_t expected = i == c.shown                    ? kBusiest
                                     : second >= 0 && second < kBusy ? 1
                                                                     : 0;
      ASSERT_EQ(SumOf(chart[static_cast<std::size_t>(i)]), expected) << "second " << second;
    }
    // The next second counts from nothing.
    counter.Count(3, kStart + std::chrono::seconds(kBusy + c.jump));
    counter.AdvanceTo(kStart + std::chrono::seconds(kBusy + c.jump + 1));
    EXPECT_EQ(counter.LastSecond(), 1u);
    EXPECT_EQ(counter.Highest(), kBusiest);
    chart = ChartOf(counter);
    EXPECT_EQ(chart.back()[3], 1u);
    EXPECT_EQ(SumOf(chart.back()), 1u);
  }
}

TEST(StreamCounterTest, AMessageStampedBeforeTheLatestSecondCountsInIt) {
  TStreamCounter counter(kStart);
  counter.AdvanceTo(kStart + 5s);
  counter.Count(1, kStart + 3s);
  counter.Count(1, kStart - 1h);
  counter.AdvanceTo(kStart + 6s);
  EXPECT_EQ(counter.LastSecond(), 2u);
  EXPECT_EQ(counter.Total(), 2u);
  EXPECT_EQ(counter.Count(1), 2u);
}

}  // namespace
