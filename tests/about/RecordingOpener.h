#pragma once

#include <QString>
#include <QStringList>

#include "vUrlLabel.h"

// Replaces the link labels' opener for its lifetime, so no browser starts,
// and records every target handed to it. Main thread only.
class RecordingOpener {
 public:
  RecordingOpener()
      : previous_(TvUrlLabel::SetUrlOpener([this](const QString& target) {
          targets_ << target;
          events_ << QStringLiteral("open");
        })) {}
  ~RecordingOpener() { TvUrlLabel::SetUrlOpener(previous_); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  const QStringList& Targets() const { return targets_; }
  // "open" for each target, with what tests add themselves, in order.
  QStringList& Events() { return events_; }

 private:
  QStringList targets_;
  QStringList events_;
  TvUrlLabel::TUrlOpener previous_;
};
