/*
 * Starts a dbus-daemon from a configuration written into a temporary folder, waits until it takes
 * connections, and stops it when the object goes. The constructor runs Start() to its end, so
 * usable_ is settled before a caller can ask for it. Each early return leaves its reason in
 * failure_, and Connect() dials the address Start() put together.
 */
#include "PrivateSessionBus.h"

#include <QFile>
#include <QStandardPaths>

#include "WaitFor.h"

PrivateSessionBus::PrivateSessionBus() { usable_ = Start(); }

bool PrivateSessionBus::Start() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (program.isEmpty()) {
    failure_ = QStringLiteral("dbus-daemon is not installed");
    return false;
  }
  // Set before the later steps can fail: SKIP_WITHOUT_PRIVATE_BUS tells a missing daemon, which
  // skips, from a broken set-up, which may fail the test.
  installed_ = true;
  if (!folder_.isValid()) {
    failure_ = QStringLiteral("no temporary folder for the bus: ") + folder_.errorString();
    return false;
  }
  address_ = QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus"));
  QFile config(folder_.filePath(QStringLiteral("bus.conf")));
  if (!config.open(QIODevice::WriteOnly)) {
    failure_ = QStringLiteral("cannot write the bus's configuration: ") + config.errorString();
    return false;
  }
  config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                   .arg(address_)
                   .toUtf8());
  // Closing writes out what QFile still buffers, so the daemon reads the whole configuration.
  config.close();
  daemon_.setProgram(program);
  // Without forking, the daemon stays the very process that daemon_ watches and ends; the address
  // goes to standard output, where canReadLine() looks for it.
  daemon_.setArguments({QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) {
    failure_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
    return false;
  }
  // The address is printed once the bus takes connections; the socket shows before.
  WaitFor([&] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; }, 5000);
  if (!daemon_.canReadLine()) {
    failure_ = QStringLiteral("dbus-daemon gave no bus: ") +
               QString::fromLocal8Bit(daemon_.readAllStandardError()).trimmed();
    return false;
  }
  return true;
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  // A daemon still running five seconds after the request to end is killed, and waited for again
  // before folder_ is removed.
  if (!daemon_.waitForFinished(5000)) {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
}

QDBusConnection PrivateSessionBus::Connect(const QString& name) const {
  return QDBusConnection::connectToBus(address_, name);
}
