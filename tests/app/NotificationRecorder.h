#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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
