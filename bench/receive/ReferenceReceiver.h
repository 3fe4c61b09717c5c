#pragma once

#include <atomic>
#include <thread>

#include "ReceiverUnderLoad.h"

// A bare receiver on a socket with the same receive buffer as ours, in one
// of two forms: the ceiling of the former design, one poll() and one
// recvfrom() into an 8192-byte buffer per datagram; or the ceiling of one
// thread, one poll() per wake-up and then recvmmsg() of 64 datagrams of 8192
// bytes at a time until the socket is empty.
class ReferenceReceiver : public ReceiverUnderLoad {
 public:
  enum class Form { kOnePerWakeUp, kBatched };

  explicit ReferenceReceiver(Form form = Form::kOnePerWakeUp);
  ~ReferenceReceiver() override;

  int Port() const override { return port_; }
  std::uint64_t Received() const override { return received_.load(std::memory_order_relaxed); }
  const ThreadCpuClock& ListenerClock() const override { return clock_; }

 private:
  void RunOnePerWakeUp();
  void RunBatched();
  void Count(std::uint64_t datagrams);

  int socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> received_{0};
  ThreadCpuClock clock_;
  std::thread thread_;
};
