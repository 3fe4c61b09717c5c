#include "RowProducer.h"

#include "LocalClock.h"
#include "UserRegionalFormats.h"

bool TRowProducer::Push(const TIdSysLogMessage& message, TDateTime received,
                        const RegionalFormats& formats) {
  // A no-op but for a row the queue made new (while it still grows).
  ReserveRowTexts(row_);
  FillSyslogRow(row_, message, received, formats);
  return queue_.Push(row_);
}

bool TRowProducer::Push(const TIdSysLogMessage& message) {
  // Taken first: the time at which the handler ran.
  const TDateTime received = Now();
  return Push(message, received, *UserRegionalFormats());
}
