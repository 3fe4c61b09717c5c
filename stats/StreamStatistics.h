#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "DateTime.h"
#include "SenderCounter.h"
#include "StreamCounter.h"

// What the statistics show at one moment.
struct TStreamFigures {
  static constexpr int SeverityCount = TStreamCounter::SeverityCount;
  std::uint64_t Total = 0;
  std::array<std::uint64_t, SeverityCount> BySeverity{};
  // Messages in the last whole second, and in the busiest whole second so far.
  std::uint64_t LastSecond = 0;
  std::uint64_t Highest = 0;
  TStreamCounter::Chart Chart{};
  // Highest count first.
  std::vector<TSenderCount> TopSenders;
  // The most a sender's count may be above the truth.
  std::uint64_t SenderError = 0;
};

// The statistics of every message received since the start or the last
// Clear: the stream's counts and rates (TStreamCounter) and its heaviest
// senders (TSenderCounter), under a lock of their own.
//
// Threads: Count on the listener thread (any thread, one at a time); the rest
// on the main thread. The lock is held only to count one message, to copy
// the figures or to clear them, so the listener waits for no more than that.
class TStreamStatistics {
 public:
  using Clock = std::function<TStreamCounter::Clock::time_point()>;
  static constexpr std::size_t TopCount = 10;

  // `clock`: steady, read once per message; tests pass one of their own.
  explicit TStreamStatistics(Clock clock = [] { return TStreamCounter::Clock::now(); });

  // Counts a message of `severity` from `host` at `peer`, received at
  // `received` (the time shown with a sender). Allocates only a key longer
  // than those held; when that fails, the message counts but not its sender.
  void Count(int severity, std::string_view host, std::string_view peer, TDateTime received);

  // The figures as of now, with the TopCount heaviest senders.
  TStreamFigures Figures();
  // Starts every count over from now.
  void Clear();

 private:
  Clock clock_;
  std::mutex mutex_;
  TStreamCounter stream_;
  TSenderCounter senders_;
};
