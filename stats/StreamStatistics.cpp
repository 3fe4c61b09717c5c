/*
 * Puts the stream's counter and the senders' counter behind one mutex, so that Figures copies both
 * at the same point between messages. Each operation reads the clock before it takes the lock,
 * which keeps the caller's clock function out of the locked part.
 */
#include "StreamStatistics.h"

#include <new>
#include <utility>

TStreamStatistics::TStreamStatistics(Clock clock) : clock_(std::move(clock)), stream_(clock_()) {}

void TStreamStatistics::Count(int severity, std::string_view host, std::string_view peer,
                              TDateTime received) {
  // May be older than a time Figures applied while this waited for the lock; the stream then
  // counts it in its latest second.
  const auto at = clock_();
  const std::lock_guard lock(mutex_);
  // Comes first, so that a failed allocation for the sender cannot lose the message.
  stream_.Count(severity, at);
  try {
    senders_.Count(host, peer, received);
  } catch (const std::bad_alloc&) {
    // The message is counted all the same; only its sender is not.
  }
}

TStreamFigures TStreamStatistics::Figures() {
  TStreamFigures figures;
  const auto now = clock_();
  const std::lock_guard lock(mutex_);
  // Ends the seconds that passed without a message, so the last second's rate falls to 0 in
  // silence.
  stream_.AdvanceTo(now);
  figures.Total = stream_.Total();
  for (int severity = 0; severity < TStreamFigures::SeverityCount; ++severity) {
    figures.BySeverity[static_cast<std::size_t>(severity)] = stream_.Count(severity);
  }
  figures.LastSecond = stream_.LastSecond();
  figures.Highest = stream_.Highest();
  stream_.CopyChart(figures.Chart);
  figures.TopSenders = senders_.Top(TopCount);
  figures.SenderError = senders_.MaxError();
  return figures;
}

void TStreamStatistics::Clear() {
  const auto now = clock_();
  const std::lock_guard lock(mutex_);
  stream_ = TStreamCounter(now);
  senders_.Clear();
}
