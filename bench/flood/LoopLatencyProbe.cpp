/*
 * Turns timer ticks into lateness samples: each tick stores its gap since the previous one, less
 * Interval, and a summary sorts a copy of the samples to read percentiles. Start sets the moment
 * from which the first gap is measured, so it must run before any tick.
 */
#include "LoopLatencyProbe.h"

#include <algorithm>
#include <cmath>

LoopLatencyProbe::LoopLatencyProbe() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(Interval);
  connect(&timer_, &QTimer::timeout, this, &LoopLatencyProbe::Tick);
}

void LoopLatencyProbe::Start() {
  latesMs_.clear();
  latesMs_.reserve(10000);
  last_ = std::chrono::steady_clock::now();
  timer_.start();
}

void LoopLatencyProbe::Stop() { timer_.stop(); }

void LoopLatencyProbe::Tick() {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<double, std::milli> gap = now - last_;
  last_ = now;
  latesMs_.push_back(std::max(0.0, gap.count() - static_cast<double>(Interval.count())));
}

LoopLatencyProbe::Figures LoopLatencyProbe::Summary() const {
  Figures figures;
  figures.ticks = latesMs_.size();
  if (latesMs_.empty()) return figures;
  std::vector<double> sorted = latesMs_;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double fraction) {
    // Nearest rank: 150 samples at 0.99 give ceil(148.5) - 1 = index 148.
    const auto index =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())) - 1);
    return sorted[std::min(index, sorted.size() - 1)];
  };
  figures.p50Ms = at(0.50);
  figures.p99Ms = at(0.99);
  figures.maxMs = sorted.back();
  return figures;
}
