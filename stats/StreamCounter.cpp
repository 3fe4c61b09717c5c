/*
 * Keeps counts per second in a ring indexed by the second modulo kRing, with current_ the latest
 * second reached. Counting first advances the ring, which clears the slots of the seconds entered
 * and takes the finished one into highest_. LastSecond and CopyChart read only seconds before
 * current_ and do not advance it, so a caller wanting figures as of now calls AdvanceTo first.
 */
#include "StreamCounter.h"

#include <algorithm>

namespace {

int SeverityIndex(int severity) {
  return severity >= 0 && severity < TStreamCounter::SeverityCount
             ? severity
             : TStreamCounter::SeverityCount - 1;
}

}  // namespace

std::int64_t TStreamCounter::SecondOf(Clock::time_point at) const {
  // Keeps seconds from going negative, which the casts to an unsigned ring index rely on.
  if (at <= start_) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(at - start_).count();
}

void TStreamCounter::Count(int severity, Clock::time_point at) {
  AdvanceTo(at);
  const int index = SeverityIndex(severity);
  ++ring_[static_cast<std::size_t>(current_) % kRing][static_cast<std::size_t>(index)];
  ++bySeverity_[static_cast<std::size_t>(index)];
  ++total_;
}

void TStreamCounter::AdvanceTo(Clock::time_point now) { AdvanceToSecond(SecondOf(now)); }

void TStreamCounter::AdvanceToSecond(std::int64_t second) {
  if (second <= current_) return;
  // Done before the clearing, which wipes this slot on a jump of a full turn. Skipped seconds are
  // empty and cannot raise the maximum.
  highest_ = std::max(highest_, Sum(SlotOf(current_)));
  // Beyond a full turn of the ring every slot is empty alike.
  const std::int64_t first = std::max(current_ + 1, second - static_cast<std::int64_t>(kRing) + 1);
  // From second 10 to 13 this clears 11 to 13; from 10 to 1000 only 400 to 1000, each of the 601
  // slots once.
  for (std::int64_t s = first; s <= second; ++s) ring_[static_cast<std::size_t>(s) % kRing] = {};
  current_ = second;
}

const TStreamCounter::Second& TStreamCounter::SlotOf(std::int64_t second) const {
  return ring_[static_cast<std::size_t>(second) % kRing];
}

std::uint64_t TStreamCounter::Sum(const Second& second) {
  std::uint64_t sum = 0;
  for (const std::uint32_t count : second) sum += count;
  return sum;
}

std::uint64_t TStreamCounter::Count(int severity) const {
  return bySeverity_[static_cast<std::size_t>(SeverityIndex(severity))];
}

std::uint64_t TStreamCounter::LastSecond() const {
  return current_ == 0 ? 0 : Sum(SlotOf(current_ - 1));
}

void TStreamCounter::CopyChart(Chart& chart) const {
  for (int i = 0; i < ChartSeconds; ++i) {
    // At current_ 3, index 597 is second 0 and the indexes before it stay empty.
    const std::int64_t second = current_ - ChartSeconds + i;
    chart[static_cast<std::size_t>(i)] = second < 0 ? Second{} : SlotOf(second);
  }
}
