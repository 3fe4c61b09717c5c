#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <mutex>
#include <vector>

struct Notification {
  QString App;
  QString Summary;
  QString Body;
  QVariantMap Hints;
  int Timeout = 0;
};

// The notification service's side of the call, on the bus: records each
// notification.
class NotificationRecorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  std::vector<Notification> Received;

 public slots:
  uint Notify(const QString& app, uint /*replaces*/, const QString& /*icon*/,
              const QString& summary, const QString& body, const QStringList& /*actions*/,
              const QVariantMap& hints, int timeout) {
    Received.push_back({app, summary, body, hints, timeout});
    return static_cast<uint>(Received.size());
  }
};

// A notification service that takes each call and never answers it, as a
// service that hangs does. Made to live on a thread of its own, so that it
// takes the calls whatever the main thread does; read from any thread.
class SilentNotificationService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  QStringList Summaries() const {
    const std::lock_guard lock(mutex_);
    return summaries_;
  }

 public slots:
  uint Notify(const QString& /*app*/, uint /*replaces*/, const QString& /*icon*/,
              const QString& summary, const QString& /*body*/, const QStringList& /*actions*/,
              const QVariantMap& /*hints*/, int /*timeout*/) {
    setDelayedReply(true);
    const std::lock_guard lock(mutex_);
    summaries_ << summary;
    return 0;
  }

 private:
  mutable std::mutex mutex_;
  QStringList summaries_;
};
