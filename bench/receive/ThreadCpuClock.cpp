/*
 * Stores the calling thread's CPU clock id, then publishes it with a release store for other
 * threads.
 */
#include "ThreadCpuClock.h"

void ThreadCpuClock::CaptureCurrentThread() {
  pthread_getcpuclockid(pthread_self(), &clock_);
  captured_.store(true, std::memory_order_release);
}

std::int64_t ThreadCpuClock::Nanoseconds() const {
  timespec now{};
  clock_gettime(clock_, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
