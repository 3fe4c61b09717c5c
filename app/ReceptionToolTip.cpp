#include "ReceptionToolTip.h"

#include <QEvent>
#include <QLocale>
#include <QStringList>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "BindHelperClient.h"
#include "IdSysLogServer.h"
#include "IdUDPServer.h"
#include "LossCounts.h"
#include "StreamCounts.h"
#include "SyslogFrameSplitter.h"
#include "TcpAdmission.h"

namespace {

QString Number(std::uint64_t value) {
  return QLocale(QLocale::German, QLocale::Germany).toString(static_cast<qulonglong>(value));
}

// One line per binding whose socket was ever opened; the port tells several apart.
QStringList BufferLines(const TIdSocketHandles& bindings) {
  QStringList lines;
  for (std::size_t i = 0; i < bindings.Count(); ++i) {
    const TIdSocketHandle& binding = bindings.Items(i);
    if (binding.ReceiveBufferSize() <= 0) continue;
    const QString where =
        bindings.Count() > 1 ? QStringLiteral(" (Port %1)").arg(binding.Port()) : QString();
    lines << QStringLiteral("Gewährter Empfangspuffer%1: %2 Byte")
                 .arg(where, Number(static_cast<std::uint64_t>(binding.ReceiveBufferSize())));
  }
  return lines;
}

// A line naming the group to join, when the bind helper is installed but this
// user may not run it; so a refused port 514 has its cause in sight.
QStringList HelperGroupLines(const TIdSocketHandles& bindings) {
  const std::string path =
      bindings.Count() > 0 ? bindings.Items(0).BindHelperPath() : InstalledBindHelperPath();
  const std::string group = BindHelperGroupToJoin(path);
  if (group.empty()) return {};
  return {QStringLiteral("Port 514 nur für Mitglieder der Gruppe: %1")
              .arg(QString::fromStdString(group))};
}

QString MemoryTrimmedLine(std::uint64_t memoryTrimmed) {
  return QStringLiteral("Wegen Speichergrenze entfernt: %1").arg(Number(memoryTrimmed));
}

// The loss lines of `sums`, then `listLine` unless empty, then the buffer
// lines, `receptionLines` and the helper's group line.
QString LossText(const TIdUDPServer& server, const TLossCounts& sums, const QString& listLine,
                 const QStringList& receptionLines = {}) {
  QStringList lines;
  lines << QStringLiteral("Verlorene Datagramme: %1").arg(Number(sums.Lost()));
  lines << QStringLiteral("Vom System verworfen (meist Puffer voll): %1")
               .arg(Number(sums.systemDropped));
  lines << QStringLiteral("Zu lang (über %1 Byte): %2")
               .arg(Number(static_cast<std::uint64_t>(server.BufferSize())), Number(sums.tooLong));
  lines << QStringLiteral("Verarbeitung fehlgeschlagen: %1").arg(Number(sums.handlingFailed));
  // Rare (a switch-off in the middle of a batch), so named only once it happened.
  if (sums.discardedOnStop > 0) {
    lines << QStringLiteral("Beim Ausschalten verworfen: %1").arg(Number(sums.discardedOnStop));
  }
  if (!listLine.isEmpty()) lines << listLine;
  // Calls, not datagrams: a failed call loses an unknown number, mostly none.
  lines << QStringLiteral("Fehlgeschlagene Empfangsaufrufe: %1").arg(Number(sums.receiveFailed));
  lines << BufferLines(server.Bindings());
  lines << receptionLines;
  lines << HelperGroupLines(server.Bindings());
  return lines.join(QLatin1Char('\n'));
}

bool AnyTcpCount(const TStreamCounts& counts) {
  return counts.OpenConnections() > 0 || counts.RefusedConnections() > 0 ||
         counts.ClosedForRoom() > 0 || counts.FramingErrors() > 0 || counts.ShortenedFrames() > 0 ||
         counts.Lost() > 0;
}

// The table's size in force: lowered where the descriptor limit leaves less
// (the limits are 0 before TCP was first received).
std::uint64_t ConnectionLimit(const TStreamCounts& counts) {
  const bool set = counts.DescriptorLimit() > 0;
  return set ? std::min<std::uint64_t>(counts.ConnectionLimit(),
                                       TIdSyslogServer::kMaxTcpConnections)
             : TIdSyslogServer::kMaxTcpConnections;
}

QStringList LimitLines(const TStreamCounts& counts) {
  if (ConnectionLimit(counts) == TIdSyslogServer::kMaxTcpConnections) return {};
  return {QStringLiteral("Höchstens %1 TCP-Verbindungen wegen der Grenze offener Dateien (%2)")
              .arg(Number(counts.ConnectionLimit()), Number(counts.DescriptorLimit()))};
}

// The cause of each refusal, once there is one.
QStringList RefusalLines(const TStreamCounts& counts) {
  if (counts.RefusedConnections() == 0) return {};
  const std::uint64_t limit = ConnectionLimit(counts);
  const std::uint64_t share = TTcpAdmission::ShareOf(limit);
  return {QStringLiteral("Davon Tabelle voll (%1 Verbindungen): %2")
              .arg(Number(limit), Number(counts.RefusedConnections(TRefusal::kTableFull))),
          QStringLiteral("Davon Anteil des Absenders erreicht (%1 Verbindungen): %2")
              .arg(Number(share), Number(counts.RefusedConnections(TRefusal::kPeerShare))),
          QStringLiteral("Davon keine Deskriptoren frei: %1")
              .arg(Number(counts.RefusedConnections(TRefusal::kNoDescriptor)))};
}

// Shown once TCP was asked for or counted anything, so no count vanishes
// when TCP is switched off.
QStringList TcpLines(const TIdSyslogServer& server) {
  const TStreamCounts& counts = server.TcpCounts();
  if (!server.ReceiveTcp() && !AnyTcpCount(counts)) return {};
  QStringList lines;
  lines << QStringLiteral("Offene TCP-Verbindungen: %1").arg(Number(counts.OpenConnections()));
  lines << LimitLines(counts);
  lines << QStringLiteral("Abgewiesene TCP-Verbindungen: %1")
               .arg(Number(counts.RefusedConnections()));
  lines << RefusalLines(counts);
  // Only where a sender crowded the table, so named once it happened.
  if (counts.ClosedForRoom() > 0) {
    lines << QStringLiteral("Für neue Verbindungen geschlossen (am längsten untätig): %1")
                 .arg(Number(counts.ClosedForRoom()));
  }
  lines << QStringLiteral("TCP-Rahmenfehler (Verbindung geschlossen): %1")
               .arg(Number(counts.FramingErrors()));
  lines << QStringLiteral("Gekürzte TCP-Meldungen (über %1 Byte): %2")
               .arg(Number(TSyslogFrameSplitter::kMaxFrameBytes), Number(counts.ShortenedFrames()));
  // Nothing that arrives is dropped on purpose, so named only once it happened.
  if (counts.Lost() > 0) {
    lines << QStringLiteral("Verlorene TCP-Meldungen: %1").arg(Number(counts.Lost()));
  }
  // What the connections still held when reception was switched off.
  if (counts.BufferedAtStop() > 0) {
    lines << QStringLiteral("Beim Ausschalten im Empfangspuffer verworfene TCP-Meldungen: %1")
                 .arg(Number(counts.BufferedAtStop()));
  }
  return lines;
}

QStringList NotReceivedLines(const TIdSyslogServer& server) {
  QStringList lines;
  if (!server.IPv6Failure().empty()) {
    lines << QStringLiteral("IPv6 wird nicht empfangen: %1")
                 .arg(QString::fromStdString(server.IPv6Failure()));
  }
  if (!server.TcpFailure().empty()) {
    lines << QStringLiteral("TCP wird nicht empfangen: %1")
                 .arg(QString::fromStdString(server.TcpFailure()));
  }
  return lines;
}

QString SyslogLossText(const TIdSyslogServer& server, const QString& listLine) {
  return LossText(server, server.UdpLosses(), listLine,
                  TcpLines(server) + NotReceivedLines(server));
}

}  // namespace

QString ReceptionLossText(const TIdUDPServer& server) {
  return LossText(server, SumLosses(server.Bindings()), {});
}

QString ReceptionLossText(const TIdUDPServer& server, std::uint64_t memoryTrimmed) {
  return LossText(server, SumLosses(server.Bindings()), MemoryTrimmedLine(memoryTrimmed));
}

QString ReceptionLossText(const TIdSyslogServer& server) { return SyslogLossText(server, {}); }

QString ReceptionLossText(const TIdSyslogServer& server, std::uint64_t memoryTrimmed) {
  return SyslogLossText(server, MemoryTrimmedLine(memoryTrimmed));
}

QString LossSummaryText(const TIdSyslogServer& server) {
  const TStreamCounts& tcp = server.TcpCounts();
  const std::uint64_t lost = server.UdpLosses().Lost() + tcp.Lost() + tcp.ShortenedFrames();
  const std::uint64_t refused =
      tcp.RefusedConnections() + tcp.ClosedForRoom() + tcp.FramingErrors();
  QStringList parts;
  if (lost > 0) parts << QStringLiteral("Verluste: %1").arg(Number(lost));
  if (refused > 0) parts << QStringLiteral("Abgewiesen: %1").arg(Number(refused));
  return parts.join(QStringLiteral(", "));
}

TReceptionToolTip::TReceptionToolTip(QWidget* panel, const TIdSyslogServer& server,
                                     std::function<std::uint64_t()> memoryTrimmed)
    : QObject(panel), panel_(panel), server_(server), memoryTrimmed_(std::move(memoryTrimmed)) {
  panel_->installEventFilter(this);
  Refresh();
}

void TReceptionToolTip::Refresh() {
  panel_->setToolTip(memoryTrimmed_ ? ReceptionLossText(server_, memoryTrimmed_())
                                    : ReceptionLossText(server_));
}

void TReceptionToolTip::ShowNow() {
  Refresh();
  QToolTip::showText(panel_->mapToGlobal(QPoint(0, 0)), panel_->toolTip(), panel_);
}

bool TReceptionToolTip::eventFilter(QObject* watched, QEvent* event) {
  // The panel shows its tooltip after this filter, so it shows the new text.
  if (watched == panel_ && event->type() == QEvent::ToolTip) Refresh();
  return false;
}
