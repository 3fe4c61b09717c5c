#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "StreamStatistics.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = TStreamCounter::Clock::time_point;

// A clock that a test sets; read from any thread.
struct TestClock {
  std::atomic<std::int64_t> ms{0};
  TStreamStatistics::Clock Reader() {
    return [this] { return TimePoint{std::chrono::milliseconds(ms.load())}; };
  }
};

TEST(StreamStatisticsTest, FiguresFollowTheClockAndClearStartsOver) {
  TestClock clock;
  TStreamStatistics statistics(clock.Reader());
  clock.ms = 500;
  statistics.Count(3, "web", "10.0.0.1", 1.0);
  statistics.Count(3, "web", "10.0.0.1", 2.0);
  statistics.Count(6, "db", "10.0.0.2", 3.0);
  clock.ms = 1200;
  TStreamFigures figures = statistics.Figures();
  EXPECT_EQ(figures.Total, 3u);
  EXPECT_EQ(figures.BySeverity[3], 2u);
  EXPECT_EQ(figures.BySeverity[6], 1u);
  EXPECT_EQ(figures.LastSecond, 3u);
  EXPECT_EQ(figures.Highest, 3u);
  EXPECT_EQ(figures.Chart.back()[3], 2u);
  ASSERT_EQ(figures.TopSenders.size(), 2u);
  EXPECT_EQ(figures.TopSenders[0].Host, "web");
  EXPECT_EQ(figures.TopSenders[0].Count, 2u);
  EXPECT_EQ(figures.TopSenders[0].Last, 2.0);
  EXPECT_EQ(figures.SenderError, 0u);
  // A quiet second: the rate falls without a message.
  clock.ms = 2200;
  EXPECT_EQ(statistics.Figures().LastSecond, 0u);

  statistics.Clear();
  figures = statistics.Figures();
  EXPECT_EQ(figures.Total, 0u);
  EXPECT_EQ(figures.Highest, 0u);
  EXPECT_TRUE(figures.TopSenders.empty());
  for (const auto& second : figures.Chart) EXPECT_EQ(second, TStreamCounter::Second{});
  // Seconds count from the clear on.
  clock.ms = 3100;
  statistics.Count(0, "fw", "10.0.0.3", 4.0);
  clock.ms = 3300;
  EXPECT_EQ(statistics.Figures().LastSecond, 1u);
}

// The listener counts on its own thread while the main thread reads and
// clears: nothing counted after the last clear is lost.
TEST(StreamStatisticsTest, CountingOnAnotherThreadWhileFiguresAreTakenLosesNothing) {
  TStreamStatistics statistics;
  statistics.Count(0, "old", "10.0.0.9", 0);
  std::atomic<bool> cleared{false};
  std::atomic<bool> done{false};
  constexpr int kMessages = 200'000;
  std::thread listener([&] {
    while (!cleared.load()) std::this_thread::yield();
    for (int i = 0; i < kMessages; ++i) {
      statistics.Count(i % 8, "host" + std::to_string(i % 20), "10.0.0.1", i);
    }
    done = true;
  });
  statistics.Clear();
  cleared = true;
  std::uint64_t last = 0;
  while (!done.load()) {
    const TStreamFigures figures = statistics.Figures();
    EXPECT_GE(figures.Total, last);
    last = figures.Total;
  }
  listener.join();
  const TStreamFigures figures = statistics.Figures();
  EXPECT_EQ(figures.Total, std::uint64_t{kMessages});
  for (const std::uint64_t count : figures.BySeverity) EXPECT_EQ(count, kMessages / 8u);
  ASSERT_EQ(figures.TopSenders.size(), 10u);
  EXPECT_EQ(figures.TopSenders[0].Count, kMessages / 20u);
}

// The figures of one moment agree with themselves: every message counted is
// in the total, in its severity and with its sender (here fewer than
// TopCount senders, so each is shown).
void ExpectConsistent(const TStreamFigures& figures) {
  std::uint64_t bySeverity = 0;
  for (const std::uint64_t count : figures.BySeverity) bySeverity += count;
  std::uint64_t bySender = 0;
  for (const TSenderCount& sender : figures.TopSenders) bySender += sender.Count;
  EXPECT_EQ(bySeverity, figures.Total);
  EXPECT_EQ(bySender, figures.Total);
  EXPECT_EQ(figures.SenderError, 0u);
}

// "Meldungen &löschen" while the listener counts: a clear takes every message
// counted before it and none counted after it, so that the page never shows
// a message from before the clear nor loses one after it.
TEST(StreamStatisticsTest, AClearRacingTheListenersCountLeavesConsistentTotals) {
  TStreamStatistics statistics;
  constexpr std::uint64_t kMessages = 100'000;
  // Messages whose Count has returned.
  std::atomic<std::uint64_t> counted{0};
  std::thread listener([&] {
    for (std::uint64_t i = 0; i < kMessages; ++i) {
      statistics.Count(static_cast<int>(i % 8), "host" + std::to_string(i % 7), "10.0.0.1",
                       static_cast<TDateTime>(i));
      counted.fetch_add(1);
    }
  });
  // Counted when the last clear began and when it had returned.
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  int clears = 0;
  while (counted.load() < kMessages) {
    before = counted.load();
    statistics.Clear();
    after = counted.load();
    ++clears;
    const TStreamFigures figures = statistics.Figures();
    ExpectConsistent(figures);
    // Since the clear, at most what the listener counted since and the
    // message in its hand.
    EXPECT_LE(figures.Total, counted.load() + 1 - before) << "clear " << clears;
    if (HasFailure()) break;
  }
  listener.join();
  const TStreamFigures figures = statistics.Figures();
  ExpectConsistent(figures);
  // The message in hand while the clear ran may count on either side of it.
  EXPECT_GE(figures.Total + after + 1, kMessages) << clears << " clears";
  EXPECT_LE(figures.Total + before, kMessages) << clears << " clears";
  EXPECT_GT(clears, 1);
}

}  // namespace
