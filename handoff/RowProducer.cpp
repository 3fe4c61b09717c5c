#include "RowProducer.h"

#include "LocalClock.h"
#include "UserRegionalFormats.h"

void TRowProducer::Add(const TIdSysLogMessage& message, TDateTime received,
                       const RegionalFormats& formats) {
  batch_.Append(texts_.Of(message, received, formats));
}

void TRowProducer::Add(const TIdSysLogMessage& message) {
  const TDateTime received = Now();
  Add(message, received, *UserRegionalFormats());
}

bool TRowProducer::BatchEnd() { return queue_.Push(batch_); }
