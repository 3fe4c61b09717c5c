/*
 * Collects the row texts of messages in a batch that BatchEnd pushes to the queue.
 */
#include "RowProducer.h"

#include "LocalClock.h"
#include "UserRegionalFormats.h"

void TRowProducer::Add(const TIdSysLogMessage& message, TDateTime received,
                       const RegionalFormats& formats, std::uint16_t port) {
  batch_.Append(texts_.Of(message, received, formats, port));
}

void TRowProducer::Add(const TIdSysLogMessage& message) {
  // Read before the formats are fetched, so fetching them does not delay the time.
  const TDateTime received = Now();
  Add(message, received, *UserRegionalFormats(), 0);
}

bool TRowProducer::BatchEnd() { return queue_.Push(batch_); }
