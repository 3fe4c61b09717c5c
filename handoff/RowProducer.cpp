#include "RowProducer.h"

#include "LocalClock.h"
#include "UserRegionalFormats.h"

void TRowProducer::Add(const TIdSysLogMessage& message, TDateTime received,
                       const RegionalFormats& formats) {
  TSyslogRow& row = batch_.PushBack();
  try {
    // A no-op but for a slot made new or one that the queue gave back new.
    ReserveRowTexts(row);
    FillSyslogRow(row, message, received, formats);
  } catch (...) {
    // A row half filled is no row.
    batch_.PopBack();
    throw;
  }
}

void TRowProducer::Add(const TIdSysLogMessage& message) {
  const TDateTime received = Now();
  Add(message, received, *UserRegionalFormats());
}

bool TRowProducer::BatchEnd() { return queue_.Push(batch_); }
