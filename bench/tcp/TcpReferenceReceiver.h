#pragma once

#include <atomic>
#include <thread>

#include "ReceiverUnderLoad.h"

// A bare TCP receiver on 127.0.0.1, the ceiling of one thread: one epoll
// loop that accepts connections and reads each into a 64 KiB buffer,
// counting the LFs that end the frames; nothing is split off or parsed.
class TcpReferenceReceiver : public ReceiverUnderLoad {
 public:
  TcpReferenceReceiver();
  ~TcpReferenceReceiver() override;

  int Port() const override { return port_; }
  std::uint64_t Received() const override { return received_.load(std::memory_order_relaxed); }
  const ThreadCpuClock& ListenerClock() const override { return clock_; }

 private:
  void Run();
  void Accept();
  // False once the connection ended.
  bool Read(int fd);

  int listener_;
  int epoll_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> received_{0};
  ThreadCpuClock clock_;
  std::thread thread_;
};
