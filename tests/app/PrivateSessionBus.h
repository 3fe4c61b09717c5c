#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus daemon of its own for a test, in a temporary folder: no service
// files, so nothing is started on demand, and it ends with this object.
// Usable() is false where dbus-daemon is not installed or did not start
// within a few seconds.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool Usable() const { return usable_; }
  QString Address() const { return address_; }
  // A new connection to the bus under `name` (each name once).
  QDBusConnection Connect(const QString& name) const;

 private:
  // Named apart from the application, whose name may hold characters that a
  // bus address must escape.
  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/syslog-test-bus-XXXXXX")};
  QProcess daemon_;
  QString address_;
  bool usable_ = false;
};
