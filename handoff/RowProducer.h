#pragma once

#include "DateTime.h"
#include "PendingRows.h"
#include "RegionalFormats.h"
#include "RowRing.h"
#include "SyslogRow.h"

class TIdSysLogMessage;

// The listener's end of the hand-off: makes the row of each message in a row
// of its own with reserved texts and swaps it into the queue, which gives a
// used row back. Rows go either one at a time (Push) or gathered into a batch
// (Add) that Flush hands over under one lock; a producer uses one of the two.
// Once the queue's slots and the batch's have reached their number, nothing
// is allocated per message. One thread at a time; the queue must outlive it.
class TRowProducer {
 public:
  explicit TRowProducer(TPendingRows& queue) : queue_(queue) {}

  // Queues the row of `message` (see FillSyslogRow). True when the queue was
  // empty before: the caller then wakes the consumer once.
  bool Push(const TIdSysLogMessage& message, TDateTime received, const RegionalFormats& formats);
  // The same, received now, in the user's formats in force.
  bool Push(const TIdSysLogMessage& message);

  // Adds the row of `message` to the batch; the consumer sees nothing of it
  // before Flush.
  void Add(const TIdSysLogMessage& message, TDateTime received, const RegionalFormats& formats);
  // The same, received now, in the user's formats in force.
  void Add(const TIdSysLogMessage& message);
  // Queues the batch's rows in order under one lock (TPendingRows::Push). True
  // when the queue was empty before and rows were handed over: the caller then
  // wakes the consumer once.
  bool Flush();

 private:
  TPendingRows& queue_;
  TSyslogRow row_;
  TRowRing batch_;
};
