/*
 * Turns one row into captioned fields, then into plain text for copying. DetailsOf fills a
 * TMessageDetails from the texts the row holds and, where the row keeps its datagram, parses the
 * RFC 5424 header from that again. The helpers append to the same field list, so the order of the
 * calls is the order shown. DetailsText works from the finished struct alone and never goes back
 * to the row.
 */
#include "MessageDetails.h"

#include <QStringList>
#include <exception>

#include "ClipboardText.h"
#include "DateTimeText.h"
#include "HexView.h"
#include "IdSysLogMessage.h"
#include "IdSysLogMsgPart.h"
#include "RowDatagram.h"
#include "TextFromBytes.h"

namespace {

// These values index TSyslogRow::Texts, so their order must match the order in which a row stores
// its texts.
enum Column : std::size_t { kDate, kSender, kHost, kPri, kFacility, kSeverity, kMessage };

QString Text(const std::string& bytes) { return TextFromBytes(bytes); }

// "16 – local use 0  (local0)": the code, then the vocabulary's text.
QString Coded(int code, const std::string& text) {
  return QString::number(code) + QStringLiteral(" – ") + Text(text);
}

// Tag, process and PID as the message part reads them from the message text.
void AddTagFields(const std::string& message, TMessageDetails& details) {
  TIdSysLogMsgPart part;
  part.SetText(message);
  const std::string process = part.Process();
  // The tag is what stands before the first colon, unless that is the first character.
  const std::size_t colon = message.find(':');
  // "su[77]: hi" gives the tag "su[77]"; a text without a colon, or one starting with it, gives an
  // empty tag.
  const std::string tag =
      colon == std::string::npos || colon == 0 ? std::string() : message.substr(0, colon);
  QString pid;
  try {
    // A negative PID leaves the field empty.
    if (part.PID() >= 0) pid = QString::number(part.PID());
  } catch (const std::exception&) {
    // Not a number: shown as sent, between its brackets.
    const std::size_t open = tag.find('[');
    // For the tag "app[x1]" open is 3 and the closing bracket is at 6, so 2 characters, "x1", are
    // taken. Without a closing bracket the length is huge and substr stops at the end of the tag.
    if (open != std::string::npos) pid = Text(tag.substr(open + 1, tag.find(']', open) - open - 1));
  }
  details.Fields.emplace_back(QStringLiteral("Tag"), Text(tag));
  details.Fields.emplace_back(QStringLiteral("Prozess"), Text(process));
  details.Fields.emplace_back(QStringLiteral("PID"), pid);
}

// The RFC 5424 header, read again from the datagram; from the row's texts
// where it keeps none.
void AddRfc5424Fields(const TSyslogRow& row, TMessageDetails& details) {
  std::string appName, procId, msgId, structuredData;
  if (details.HasDatagram) {
    TIdSysLogMessage message(nullptr);
    message.SetDatagramText(details.Datagram);
    // Any other version adds none of the header fields.
    if (message.Version() != 1) return;
    appName = message.AppName();
    procId = message.ProcId();
    msgId = message.MsgId();
    structuredData = message.StructuredData();
  } else {
    msgId = row.Texts[TSyslogRow::MsgIdText];
    structuredData = row.Texts[TSyslogRow::StructuredDataText];
    procId = row.Texts[TSyslogRow::ProcIdText];
    // Without a datagram, one text that is not empty is enough to show the header fields; Version
    // and APP-NAME then stay blank.
    if (msgId.empty() && structuredData.empty() && procId.empty()) return;
  }
  details.Fields.emplace_back(QStringLiteral("Version"),
                              details.HasDatagram ? QStringLiteral("1") : QString());
  details.Fields.emplace_back(QStringLiteral("APP-NAME"), Text(appName));
  details.Fields.emplace_back(QStringLiteral("PROCID"), Text(procId));
  details.Fields.emplace_back(QStringLiteral("MSGID"), Text(msgId));
  details.Elements = SdElementsOf(structuredData);
  // "-" is the RFC 5424 mark for no structured data and gets no field. Other text that yields no
  // element is shown raw, so that it is not lost.
  if (details.Elements.empty() && structuredData != "-") {
    details.Fields.emplace_back(QStringLiteral("STRUCTURED-DATA"), Text(structuredData));
  }
}

}  // namespace

TMessageDetails DetailsOf(const TSyslogRow& row, const RegionalFormats& formats) {
  TMessageDetails details;
  details.HasDatagram = HasDatagram(row);
  // Set before AddRfc5424Fields runs, which reads both the flag and the bytes.
  if (details.HasDatagram) details.Datagram = DatagramOf(row);
  auto& fields = details.Fields;
  fields.emplace_back(QStringLiteral("Empfangen"),
                      QString::fromStdString(DateTimeText(row.Received, formats)));
  fields.emplace_back(QStringLiteral("Zeit des Senders"), Text(row.Texts[kDate]));
  const std::string& stamp = row.Texts[TSyslogRow::SenderTimestampText];
  if (!stamp.empty()) fields.emplace_back(QStringLiteral("Zeitstempel des Senders"), Text(stamp));
  fields.emplace_back(QStringLiteral("Peer"), Text(row.Texts[kSender]));
  const std::uint16_t port = PeerPortOf(row);
  fields.emplace_back(QStringLiteral("Port"),
                      port == 0 ? QStringLiteral("unbekannt") : QString::number(port));
  fields.emplace_back(QStringLiteral("Hostname"), Text(row.Texts[kHost]));
  // toInt gives 0 for text that is not a number. A priority of 134 splits into facility 134 / 8 =
  // 16 and severity 134 % 8 = 6.
  const int pri = QString::fromStdString(row.Texts[kPri]).toInt();
  fields.emplace_back(QStringLiteral("Priority"), Text(row.Texts[kPri]));
  fields.emplace_back(QStringLiteral("Facility"), Coded(pri / 8, row.Texts[kFacility]));
  fields.emplace_back(QStringLiteral("Severity"), Coded(pri % 8, row.Texts[kSeverity]));
  AddTagFields(row.Texts[kMessage], details);
  AddRfc5424Fields(row, details);
  details.Message = Text(row.Texts[kMessage]);
  return details;
}

QString NoDatagramText() {
  return QStringLiteral("Zu dieser Meldung ist kein Datagramm gespeichert.");
}

QString DetailsText(const TMessageDetails& details) {
  // The sender's texts by the clipboard's rules; the line breaks are ours.
  QStringList lines;
  for (const auto& [caption, value] : details.Fields)
    lines << caption + QStringLiteral(": ") + ClipboardText(value);
  for (const TSdElement& element : details.Elements) {
    lines << QStringLiteral("[") + ClipboardText(Text(element.Id)) + QStringLiteral("]");
    for (const auto& [name, value] : element.Params) {
      lines << QStringLiteral("  ") + ClipboardText(Text(name)) + QStringLiteral(" = ") +
                   ClipboardText(Text(value));
    }
  }
  lines << QStringLiteral("Meldung:") << ClipboardCell(details.Message);
  if (!details.HasDatagram) {
    lines << NoDatagramText();
  } else {
    // The count is in bytes, not characters. The hex view loses its last character, because the
    // line breaks between and after the parts are added below; for an empty datagram nothing is
    // cut.
    lines << QStringLiteral("Datagramm (%1 Bytes):").arg(details.Datagram.size())
          << ClipboardCell(TextFromBytes(details.Datagram)) << QStringLiteral("Hex:")
          << HexView(details.Datagram).chopped(details.Datagram.empty() ? 0 : 1);
  }
  return lines.join(QChar(u'\n')) + QChar(u'\n');
}
