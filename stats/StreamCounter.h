#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// Counts a stream of messages by severity and by second since its start: the
// total, a count per severity, the messages of each of the last ChartSeconds
// whole seconds stacked by severity, the rate of the last whole second and the
// highest rate of any whole second so far. Memory is fixed; counting a
// message is O(1), and so is a jump of the clock, however long.
// One thread at a time.
class TStreamCounter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int SeverityCount = 8;
  static constexpr int ChartSeconds = 600;
  // The messages of one second, by severity code (0 Emergency to 7 Debug).
  using Second = std::array<std::uint32_t, SeverityCount>;
  // The last ChartSeconds whole seconds, the oldest first; seconds before the
  // start are empty.
  using Chart = std::array<Second, ChartSeconds>;

  // Seconds are counted from `start` on.
  explicit TStreamCounter(Clock::time_point start) : start_(start) {}

  // Counts a message of `severity` (0 to 7; others count as Debug) received
  // at `at`. A time before the latest one seen counts in the latest second,
  // so nothing counted is ever moved or lost.
  void Count(int severity, Clock::time_point at);
  // Lets the clock reach `now` without a message: seconds that ended count
  // as whole seconds.
  void AdvanceTo(Clock::time_point now);

  std::uint64_t Total() const { return total_; }
  std::uint64_t Count(int severity) const;
  // Messages in the last whole second; 0 before the first one ended.
  std::uint64_t LastSecond() const;
  // The most messages of any whole second so far.
  std::uint64_t Highest() const { return highest_; }
  // The last ChartSeconds whole seconds into `chart`.
  void CopyChart(Chart& chart) const;

 private:
  // The current second plus ChartSeconds whole ones.
  static constexpr std::size_t kRing = ChartSeconds + 1;

  std::int64_t SecondOf(Clock::time_point at) const;
  void AdvanceToSecond(std::int64_t second);
  const Second& SlotOf(std::int64_t second) const;
  static std::uint64_t Sum(const Second& second);

  Clock::time_point start_;
  std::int64_t current_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t highest_ = 0;
  std::array<std::uint64_t, SeverityCount> bySeverity_{};
  std::array<Second, kRing> ring_{};
};
