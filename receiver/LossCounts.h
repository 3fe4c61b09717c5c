#pragma once

#include <cstdint>

// What datagram sockets lost, by cause, read at one moment: a plain copy of
// their counters (TDatagramLosses::Counts) that can be summed and shown.
struct TLossCounts {
  std::uint64_t systemDropped = 0;
  std::uint64_t tooLong = 0;
  std::uint64_t handlingFailed = 0;
  std::uint64_t receiveFailed = 0;  // calls, not datagrams: in no sum
  std::uint64_t discardedOnStop = 0;

  // The datagrams lost, every cause counted once.
  std::uint64_t Lost() const { return systemDropped + tooLong + handlingFailed + discardedOnStop; }
  TLossCounts& operator+=(const TLossCounts& other) {
    systemDropped += other.systemDropped;
    tooLong += other.tooLong;
    handlingFailed += other.handlingFailed;
    receiveFailed += other.receiveFailed;
    discardedOnStop += other.discardedOnStop;
    return *this;
  }
};
