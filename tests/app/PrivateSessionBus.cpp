#include "PrivateSessionBus.h"

#include <QFile>
#include <QStandardPaths>

#include "WaitFor.h"

PrivateSessionBus::PrivateSessionBus() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (program.isEmpty() || !folder_.isValid()) return;
  address_ = QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus"));
  QFile config(folder_.filePath(QStringLiteral("bus.conf")));
  if (!config.open(QIODevice::WriteOnly)) return;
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
  config.close();
  daemon_.setProgram(program);
  daemon_.setArguments({QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) return;
  // The address is printed once the bus takes connections; the socket shows before.
  usable_ = WaitFor([&] { return daemon_.canReadLine(); }, 5000);
  if (!usable_) qWarning("dbus-daemon: %s", daemon_.readAllStandardError().constData());
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  if (!daemon_.waitForFinished(5000)) {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
}

QDBusConnection PrivateSessionBus::Connect(const QString& name) const {
  return QDBusConnection::connectToBus(address_, name);
}
