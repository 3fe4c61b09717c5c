#pragma once

#include <array>
#include <string>

#include "DateTime.h"
#include "RegionalFormats.h"

class TIdSysLogMessage;

// One row of the message list as plain strings: copies of the seven column
// texts (received bytes, unchanged), after them the details of an RFC 5424
// message that only its tip shows, and the local time of reception. Refers to
// nothing else. The list itself stores rows packed (TPackedRows).
struct TSyslogRow {
  static constexpr int ColumnCount = 7;
  // MSGID, STRUCTURED-DATA and the TIMESTAMP as sent; empty where the sender
  // left them out and for RFC 3164 messages.
  static constexpr int MsgIdText = 7;
  static constexpr int StructuredDataText = 8;
  static constexpr int SenderTimestampText = 9;
  // The PROCID of a message without APP-NAME, which has no tag to hold it;
  // empty otherwise.
  static constexpr int ProcIdText = 10;
  static constexpr int TextCount = 11;
  std::array<std::string, TextCount> Texts;
  TDateTime Received = 0;
  // The datagram with the sender's port, packed (RowDatagram.h); empty for a
  // row that came from no datagram.
  std::string Datagram;
};

// The row of a message: DateTimeText of MessageTime, SenderAddress, Hostname,
// Pri in decimal, FacilityText, SeverityText and the Msg text without the
// bytes 0 to 32 at its ends; then MsgId, StructuredData and TimestampText
// unless they are "-", and the ProcId of a message whose AppName is "-"; with
// them the message's DatagramText, received from port 0.
// Any thread that may read the message.
TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message, TDateTime received,
                         const RegionalFormats& formats);
// The same, received now, in the user's formats in force.
TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message);
