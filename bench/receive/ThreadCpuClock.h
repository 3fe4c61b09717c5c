#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>

// The CPU time of one thread, readable from any thread of the process.
class ThreadCpuClock {
 public:
  // Called on the thread to be measured.
  void CaptureCurrentThread();
  bool Captured() const { return captured_.load(std::memory_order_acquire); }
  // CPU time the thread has used so far, in nanoseconds.
  std::int64_t Nanoseconds() const;

 private:
  clockid_t clock_{};
  std::atomic<bool> captured_{false};
};
