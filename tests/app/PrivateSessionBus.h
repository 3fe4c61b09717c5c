#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "TakenPort.h"

// A D-Bus daemon of its own for a test, in a temporary folder: no service
// files, so nothing is started on demand, and it ends with this object.
// Usable() is false where dbus-daemon is not installed or did not start
// within a few seconds; Failure() says which.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool Installed() const { return installed_; }
  bool Usable() const { return usable_; }
  // Why the bus cannot be used; empty while it can.
  QString Failure() const { return failure_; }
  QString Address() const { return address_; }
  // A new connection to the bus under `name` (each name once).
  QDBusConnection Connect(const QString& name) const;

 private:
  bool Start();

  // Named apart from the application, whose name may hold characters that a
  // bus address must escape.
  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/syslog-test-bus-XXXXXX")};
  QProcess daemon_;
  QString address_;
  QString failure_;
  bool installed_ = false;
  bool usable_ = false;
};

// Skips the test where the private bus cannot be used. Where the run owns
// its machine (CI=true) and dbus-daemon is installed, a bus that cannot be
// used is a fault of the machine's set-up, and the test fails instead.
#define SKIP_WITHOUT_PRIVATE_BUS(bus)                                                     \
  do {                                                                                    \
    if (!(bus).Usable()) {                                                                \
      if ((bus).Installed() && RunOwnsTheMachine())                                       \
        GTEST_FAIL() << (bus).Failure().toStdString()                                     \
                     << " (CI=true: an installed dbus-daemon must give the tests a bus)"; \
      GTEST_SKIP() << (bus).Failure().toStdString();                                      \
    }                                                                                     \
  } while (false)
