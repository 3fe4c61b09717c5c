#pragma once

#include <atomic>
#include <thread>

#include "ReceiverUnderLoad.h"

// The ceiling of the listener's design: a bare loop of one poll() and one
// recvfrom() into an 8192-byte buffer per datagram, on a socket with the same
// receive buffer as ours.
class ReferenceReceiver : public ReceiverUnderLoad {
 public:
  ReferenceReceiver();
  ~ReferenceReceiver() override;

  int Port() const override { return port_; }
  std::uint64_t Received() const override { return received_.load(std::memory_order_relaxed); }
  const ThreadCpuClock& ListenerClock() const override { return clock_; }

 private:
  void Run();

  int socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> received_{0};
  ThreadCpuClock clock_;
  std::thread thread_;
};
