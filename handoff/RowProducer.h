#pragma once

#include "DateTime.h"
#include "PendingRows.h"
#include "RegionalFormats.h"
#include "RowRing.h"
#include "SyslogRow.h"

class TIdSysLogMessage;

// The listener's end of the hand-off: makes the row of each message (see
// FillSyslogRow) in a batch of rows with reserved texts, which BatchEnd swaps into
// the queue under one lock; the queue gives used rows back. Once the queue's
// slots and the batch's have reached their number, nothing is allocated per
// message. One thread at a time; the queue must outlive it.
class TRowProducer {
 public:
  explicit TRowProducer(TPendingRows& queue) : queue_(queue) {}

  // Adds the row of `message` to the batch; the consumer sees nothing of it
  // before BatchEnd.
  void Add(const TIdSysLogMessage& message, TDateTime received, const RegionalFormats& formats);
  // The same, received now, in the user's formats in force.
  void Add(const TIdSysLogMessage& message);
  // Queues the batch's rows in order under one lock (TPendingRows::Push). True
  // when the queue was empty before and rows were handed over: the caller then
  // wakes the consumer once.
  bool BatchEnd();

 private:
  TPendingRows& queue_;
  TRowRing batch_;
};
