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

bool TRowProducer::Flush() { return queue_.Push(batch_); }
