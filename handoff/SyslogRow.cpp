/*
 * Makes a self-contained row from a message by copying out the texts that a temporary
 * TMessageRowTexts prepares.
 */
#include "SyslogRow.h"

#include "LocalClock.h"
#include "MessageRowTexts.h"
#include "UserRegionalFormats.h"

TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message, TDateTime received,
                         const RegionalFormats& formats) {
  TMessageRowTexts texts;
  const TRowTexts& of = texts.Of(message, received, formats);
  TSyslogRow row;
  // The row needs its own copies because the object that made the texts ends with this function.
  for (std::size_t i = 0; i < row.Texts.size(); ++i) row.Texts[i] = of.Texts[i];
  row.Received = of.Received;
  row.Datagram = of.Datagram;
  return row;
}

TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message) {
  // Taken first: the time at which the handler ran.
  const TDateTime received = Now();
  return MakeSyslogRow(message, received, *UserRegionalFormats());
}
