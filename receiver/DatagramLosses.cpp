#include "DatagramLosses.h"

#include "LossCounts.h"

void TDatagramLosses::TakeSystemDropCounter(std::uint32_t cumulative) {
  const std::uint32_t growth = cumulative - systemDropMark_;  // modulo 2^32
  systemDropMark_ = cumulative;
  if (growth != 0) Increment(systemDropped_, growth);
}

std::uint64_t TDatagramLosses::Total() const {
  TLossCounts counts;
  counts += *this;
  return counts.Lost();
}
