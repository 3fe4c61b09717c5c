/*
 * Sums what datagram sockets lost: SumLosses starts from zero and adds each binding's live
 * counters, cause by cause, so without bindings every figure stays 0.
 */
#include "LossCounts.h"

#include "DatagramLosses.h"
#include "IdSocketHandle.h"

TLossCounts& TLossCounts::operator+=(const TDatagramLosses& losses) {
  systemDropped += losses.SystemDropped();
  tooLong += losses.TooLong();
  handlingFailed += losses.HandlingFailed();
  receiveFailed += losses.ReceiveFailed();
  discardedOnStop += losses.DiscardedOnStop();
  return *this;
}

TLossCounts SumLosses(const TIdSocketHandles& bindings) {
  TLossCounts sums;
  for (std::size_t i = 0; i < bindings.Count(); ++i) sums += bindings.Items(i).Losses();
  return sums;
}
