#pragma once

#include <array>
#include <string>

#include "DateTime.h"
#include "RegionalFormats.h"

class TIdSysLogMessage;

// One row of the message list as plain strings: copies of the seven column
// texts (received bytes, unchanged) and the local time of reception. Refers
// to nothing else. The list itself stores rows packed (TPackedRows).
struct TSyslogRow {
  static constexpr int ColumnCount = 7;
  std::array<std::string, ColumnCount> Texts;
  TDateTime Received = 0;
};

// The row of a message: DateTimeText of MessageTime, SenderAddress, Hostname,
// Pri in decimal, FacilityText, SeverityText and the Msg text without the
// bytes 0 to 32 at its ends. Any thread that may read the message.
TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message, TDateTime received,
                         const RegionalFormats& formats);
// The same, received now, in the user's formats in force.
TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message);
