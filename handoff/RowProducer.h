#pragma once

#include "DateTime.h"
#include "PendingRows.h"
#include "RegionalFormats.h"
#include "SyslogRow.h"

class TIdSysLogMessage;

// The listener's end of the hand-off: makes the row of each message in a row
// of its own with reserved texts and swaps it into the queue, which gives a
// used row back. Once the queue's slots have reached their number, nothing is
// allocated per message. One thread at a time; the queue must outlive it.
class TRowProducer {
 public:
  explicit TRowProducer(TPendingRows& queue) : queue_(queue) {}

  // Queues the row of `message` (see FillSyslogRow). True when the queue was
  // empty before: the caller then wakes the consumer once.
  bool Push(const TIdSysLogMessage& message, TDateTime received, const RegionalFormats& formats);
  // The same, received now, in the user's formats in force.
  bool Push(const TIdSysLogMessage& message);

 private:
  TPendingRows& queue_;
  TSyslogRow row_;
};
