#pragma once

#include <atomic>

#include "IdSysLogServer.h"
#include "ReceiverUnderLoad.h"

// Our receiver as the program runs it (handlers on the listener thread), with
// an OnSyslog that counts.
class SyslogServerUnderLoad : public ReceiverUnderLoad {
 public:
  SyslogServerUnderLoad();
  ~SyslogServerUnderLoad() override;

  int Port() const override;
  // What the system granted the receiver's socket, in bytes.
  int ReceiveBufferSize() const;
  std::uint64_t Received() const override { return received_.load(std::memory_order_relaxed); }
  const ThreadCpuClock& ListenerClock() const override { return clock_; }

 private:
  std::atomic<std::uint64_t> received_{0};
  ThreadCpuClock clock_;
  TIdSyslogServer server_{nullptr};
};
