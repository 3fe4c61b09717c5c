#pragma once

#include <array>
#include <string>

#include "DateTime.h"
#include "RegionalFormats.h"

class TIdSysLogMessage;

// One row of the message list as the listener thread hands it to the main
// thread: copies of the seven column texts (received bytes, unchanged), after
// them the details of an RFC 5424 message that only its tip shows, and the
// local time of reception. Refers to nothing else.
struct TSyslogRow {
  static constexpr int ColumnCount = 7;
  // MSGID, STRUCTURED-DATA and the TIMESTAMP as sent; empty where the sender
  // left them out and for RFC 3164 messages.
  static constexpr int MsgIdText = 7;
  static constexpr int StructuredDataText = 8;
  static constexpr int SenderTimestampText = 9;
  static constexpr int TextCount = 10;
  std::array<std::string, TextCount> Texts;
  TDateTime Received = 0;
};

// The row of a message: DateTimeText of MessageTime, SenderAddress, Hostname,
// Pri in decimal, FacilityText, SeverityText and the Msg text without the
// bytes 0 to 32 at its ends; then MsgId, StructuredData and TimestampText
// unless they are "-". Any thread that may read the message.
TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message, TDateTime received,
                         const RegionalFormats& formats);
// The same, received now, in the user's formats in force.
TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message);

// The same texts written over those of `row`, into the storage they already
// have: with the capacity of ReserveRowTexts nothing is allocated, short of a
// date text longer than its reserve.
void FillSyslogRow(TSyslogRow& row, const TIdSysLogMessage& message, TDateTime received,
                   const RegionalFormats& formats);
// Gives each text of `row` room for the longest text that FillSyslogRow writes
// there (host name and message: a whole parsed datagram). Keeps the texts.
void ReserveRowTexts(TSyslogRow& row);
