#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "IdSyslogVocabulary.h"

// Tells the desktop of urgent messages through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus): host as the
// summary, message text as the body, each shown as the text it is. At most
// one notification per Interval; the messages that come meanwhile are summed
// in the next one, which shows the most urgent of them and "und N weitere".
// Never waits for the bus: a call is sent and its answer left alone, so
// without a bus or a service nothing happens. The session bus is connected
// at the first notification. Main thread only.
class TDesktopNotifier : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds Interval{5};
  // The longest body shown; a longer text is cut where a character ends. A
  // NUL and the other control characters show as "\x00" and the like.
  static constexpr qsizetype MaxBodyLength = 400;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit TDesktopNotifier(QObject* parent = nullptr);

  // Messages of this severity or a more urgent one are told; none: nothing.
  void SetThreshold(std::optional<TIdSyslogSeverity> threshold);
  std::optional<TIdSyslogSeverity> Threshold() const { return threshold_; }
  // Whether a message of `severity` is told (false for an unknown one, -1).
  bool Wanted(int severity) const;

  // A message arrived that the user does not see: told now, or summed into
  // the next notification.
  void Offer(int severity, const QString& host, const QString& text);
  // Sends what was held back once Interval has passed since the last
  // notification; the timer calls it when due.
  void SendDue();

  // For tests: another bus than the session bus, and a clock that jumps.
  void SetBus(const QDBusConnection& bus) { bus_ = bus; }
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 private:
  struct Held {
    int Severity = 0;
    QString Host;
    QString Text;
    // Messages held back beside this one.
    std::uint64_t More = 0;
  };

  void Send(const Held& message);
  void ArmTimer(std::chrono::steady_clock::time_point now);

  std::optional<TIdSyslogSeverity> threshold_;
  std::optional<QDBusConnection> bus_;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  std::optional<std::chrono::steady_clock::time_point> lastSent_;
  std::optional<Held> held_;
  QTimer due_;
};
