/*
 * Turns a socket's running drop counter into growth and gathers the separate loss counters into
 * one value.
 */
#include "DatagramLosses.h"

void TDatagramLosses::TakeSystemDropCounter(std::uint32_t cumulative) {
  // From a mark of 4294967290 to 4 the growth is 10, despite the wrap.
  const std::uint32_t growth = cumulative - systemDropMark_;  // modulo 2^32
  systemDropMark_ = cumulative;
  if (growth != 0) Increment(systemDropped_, growth);
}

TLossCounts TDatagramLosses::Counts() const {
  TLossCounts counts;
  counts.systemDropped = SystemDropped();
  counts.tooLong = TooLong();
  counts.handlingFailed = HandlingFailed();
  counts.receiveFailed = ReceiveFailed();
  counts.discardedOnStop = DiscardedOnStop();
  return counts;
}
