#pragma once

#include <cstdint>

#include "ThreadCpuClock.h"

// A receiver listening on 127.0.0.1 that counts datagrams on one thread.
class ReceiverUnderLoad {
 public:
  virtual ~ReceiverUnderLoad() = default;
  virtual int Port() const = 0;
  // Any thread.
  virtual std::uint64_t Received() const = 0;
  // The receiving thread's clock, captured once it has received a datagram.
  virtual const ThreadCpuClock& ListenerClock() const = 0;
};
