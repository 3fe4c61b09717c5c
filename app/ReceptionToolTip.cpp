#include "ReceptionToolTip.h"

#include <QEvent>
#include <QLocale>
#include <QStringList>
#include <QToolTip>
#include <QWidget>
#include <cstdint>
#include <utility>

#include "IdUDPServer.h"
#include "ReceptionReport.h"

namespace {

QString Number(std::uint64_t value) {
  return QLocale(QLocale::German, QLocale::Germany).toString(static_cast<qulonglong>(value));
}

// One line per binding whose socket was ever opened; the port tells several apart.
QStringList BufferLines(const TReceptionReport& report) {
  QStringList lines;
  for (const TGrantedBuffer& buffer : report.grantedBuffers) {
    const QString where =
        report.bindings > 1 ? QStringLiteral(" (Port %1)").arg(buffer.port) : QString();
    lines << QStringLiteral("Gewährter Empfangspuffer%1: %2 Byte")
                 .arg(where, Number(static_cast<std::uint64_t>(buffer.bytes)));
  }
  return lines;
}

// A line naming the group to join, when the bind helper is installed but this
// user may not run it; so a refused port 514 has its cause in sight.
QStringList HelperGroupLines(const TReceptionReport& report) {
  if (report.groupToJoin.empty()) return {};
  return {QStringLiteral("Port 514 nur für Mitglieder der Gruppe: %1")
              .arg(QString::fromStdString(report.groupToJoin))};
}

QString MemoryTrimmedLine(std::uint64_t memoryTrimmed) {
  return QStringLiteral("Wegen Speichergrenze entfernt: %1").arg(Number(memoryTrimmed));
}

QStringList DatagramLines(const TReceptionReport& report) {
  const TLossCounts& sums = report.datagramLosses;
  QStringList lines;
  lines << QStringLiteral("Verlorene Datagramme: %1").arg(Number(sums.Lost()));
  lines << QStringLiteral("Vom System verworfen (meist Puffer voll): %1")
               .arg(Number(sums.systemDropped));
  lines << QStringLiteral("Zu lang (über %1 Byte): %2")
               .arg(Number(report.longestDatagram), Number(sums.tooLong));
  lines << QStringLiteral("Verarbeitung fehlgeschlagen: %1").arg(Number(sums.handlingFailed));
  // Rare (a switch-off in the middle of a batch), so named only once it happened.
  if (sums.discardedOnStop > 0) {
    lines << QStringLiteral("Beim Ausschalten verworfen: %1").arg(Number(sums.discardedOnStop));
  }
  return lines;
}

QStringList LimitLines(const TTcpReport& tcp) {
  if (!tcp.LimitLowered()) return {};
  return {QStringLiteral("Höchstens %1 TCP-Verbindungen wegen der Grenze offener Dateien (%2)")
              .arg(Number(tcp.connectionLimit), Number(tcp.descriptorLimit))};
}

// The cause of each refusal, once there is one.
QStringList RefusalLines(const TTcpReport& tcp) {
  if (tcp.RefusedConnections() == 0) return {};
  return {QStringLiteral("Davon Tabelle voll (%1 Verbindungen): %2")
              .arg(Number(tcp.connectionLimit), Number(tcp.refusedTableFull)),
          QStringLiteral("Davon Anteil des Absenders erreicht (%1 Verbindungen): %2")
              .arg(Number(tcp.peerShare), Number(tcp.refusedPeerShare)),
          QStringLiteral("Davon keine Deskriptoren frei: %1").arg(Number(tcp.refusedNoDescriptor))};
}

// Shown once TCP was asked for or counted anything, so no count vanishes
// when TCP is switched off.
QStringList TcpLines(const TReceptionReport& report) {
  const TTcpReport& tcp = report.tcp;
  if (!report.tcpAsked && !tcp.AnyCount()) return {};
  QStringList lines;
  lines << QStringLiteral("Offene TCP-Verbindungen: %1").arg(Number(tcp.openConnections));
  lines << LimitLines(tcp);
  lines << QStringLiteral("Abgewiesene TCP-Verbindungen: %1").arg(Number(tcp.RefusedConnections()));
  lines << RefusalLines(tcp);
  // Only where a sender crowded the table, so named once it happened.
  if (tcp.closedForRoom > 0) {
    lines << QStringLiteral("Für neue Verbindungen geschlossen (am längsten untätig): %1")
                 .arg(Number(tcp.closedForRoom));
  }
  lines << QStringLiteral("TCP-Rahmenfehler (Verbindung geschlossen): %1")
               .arg(Number(tcp.framingErrors));
  lines << QStringLiteral("Gekürzte TCP-Meldungen (über %1 Byte): %2")
               .arg(Number(tcp.longestFrame), Number(tcp.shortenedFrames));
  // Nothing that arrives is dropped on purpose, so named only once it happened.
  if (tcp.lostFrames > 0) {
    lines << QStringLiteral("Verlorene TCP-Meldungen: %1").arg(Number(tcp.lostFrames));
  }
  // What the connections still held when reception was switched off.
  if (tcp.bufferedAtStop > 0) {
    lines << QStringLiteral("Beim Ausschalten im Empfangspuffer verworfene TCP-Meldungen: %1")
                 .arg(Number(tcp.bufferedAtStop));
  }
  return lines;
}

QStringList NotReceivedLines(const TReceptionReport& report) {
  QStringList lines;
  if (!report.ipv6Failure.empty()) {
    lines << QStringLiteral("IPv6 wird nicht empfangen: %1")
                 .arg(QString::fromStdString(report.ipv6Failure));
  }
  if (!report.tcpFailure.empty()) {
    lines << QStringLiteral("TCP wird nicht empfangen: %1")
                 .arg(QString::fromStdString(report.tcpFailure));
  }
  return lines;
}

// The datagram lines, then `listLine` unless empty, then the failed calls,
// the buffers, TCP, what is not received and the helper's group.
QString LossText(const TReceptionReport& report, const QString& listLine) {
  QStringList lines = DatagramLines(report);
  if (!listLine.isEmpty()) lines << listLine;
  // Calls, not datagrams: a failed call loses an unknown number, mostly none.
  lines << QStringLiteral("Fehlgeschlagene Empfangsaufrufe: %1")
               .arg(Number(report.datagramLosses.receiveFailed));
  lines << BufferLines(report);
  lines << TcpLines(report);
  lines << NotReceivedLines(report);
  lines << HelperGroupLines(report);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString ReceptionLossText(const TReceptionReport& report) { return LossText(report, {}); }

QString ReceptionLossText(const TReceptionReport& report, std::uint64_t memoryTrimmed) {
  return LossText(report, MemoryTrimmedLine(memoryTrimmed));
}

QString ReceptionLossText(const TIdUDPServer& server) { return ReceptionLossText(server.Report()); }

QString ReceptionLossText(const TIdUDPServer& server, std::uint64_t memoryTrimmed) {
  return ReceptionLossText(server.Report(), memoryTrimmed);
}

QString LossSummaryText(const TReceptionReport& report) {
  const TTcpReport& tcp = report.tcp;
  const std::uint64_t lost = report.datagramLosses.Lost() + tcp.lostFrames + tcp.shortenedFrames;
  const std::uint64_t refused = tcp.RefusedConnections() + tcp.closedForRoom + tcp.framingErrors;
  QStringList parts;
  if (lost > 0) parts << QStringLiteral("Verluste: %1").arg(Number(lost));
  if (refused > 0) parts << QStringLiteral("Abgewiesen: %1").arg(Number(refused));
  return parts.join(QStringLiteral(", "));
}

QString LossSummaryText(const TIdUDPServer& server) { return LossSummaryText(server.Report()); }

TReceptionToolTip::TReceptionToolTip(QWidget* panel, const TIdUDPServer& server,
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
