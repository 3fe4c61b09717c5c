#pragma once

#include <cstdint>

#include "DateTime.h"
#include "MessageRowTexts.h"
#include "PackedRows.h"
#include "PendingRows.h"
#include "RegionalFormats.h"

class TIdSysLogMessage;

// The listener's end of the hand-off: packs the row of each message (see
// MakeSyslogRow) into a batch, which BatchEnd copies into the queue under one
// lock. The batch keeps its storage, and the queue gets the storage of the
// batch the main thread took before, so once warmed up nothing is allocated
// per message. One thread at a time; the queue must outlive it.
class TRowProducer {
 public:
  explicit TRowProducer(TPendingRows& queue) : queue_(queue) {}

  // Adds the row of `message` to the batch; the consumer sees nothing of it
  // before BatchEnd.
  // `port`: the sender's, 0 when unknown.
  void Add(const TIdSysLogMessage& message, TDateTime received, const RegionalFormats& formats,
           std::uint16_t port = 0);
  // The same, received now from an unknown port, in the user's formats in force.
  void Add(const TIdSysLogMessage& message);
  // Queues the batch's rows in order under one lock (TPendingRows::Push). True
  // when the queue was empty before and rows were handed over: the caller then
  // wakes the consumer once.
  bool BatchEnd();

 private:
  TPendingRows& queue_;
  TMessageRowTexts texts_;
  TPackedRows batch_{TPendingRows::HandOffSpareChunks};
};
