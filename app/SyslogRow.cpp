/*
 * Turns a received message into the texts of one list row. The overload without a time stamps the
 * row with the present time and the user's regional formats and leaves the rest to the first.
 */
#include "SyslogRow.h"

#include "IdSysLogMessage.h"
#include "LocalClock.h"
#include "StrToInt.h"
#include "UserRegionalFormats.h"

TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message, TDateTime received,
                         const RegionalFormats& formats) {
  TSyslogRow row;
  // The places are the columns: address at 1, host name at 2, severity at 5, message last.
  row.Texts = {DateTimeText(message.MessageTime(), formats),
               message.SenderAddress(),
               message.Hostname(),
               std::to_string(static_cast<unsigned>(message.Pri())),
               FacilityText(message.Facility()),
               SeverityText(message.Severity()),
               Trim(message.Msg().Text())};
  row.Received = received;
  return row;
}

TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message) {
  // Taken first: the time at which the handler ran.
  const TDateTime received = Now();
  return MakeSyslogRow(message, received, *UserRegionalFormats());
}
