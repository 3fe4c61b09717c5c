#pragma once

#include <sys/epoll.h>

#include <cstdint>

// An epoll set of descriptors, each watched for readability (level-triggered)
// under a tag of the caller's, with a wake-up that any thread may give. Its
// own descriptor can be watched in another set, which then reads as readable
// while one of this set's descriptors is.
class TEpoll {
 public:
  // The tag that Wait reports for a wake-up.
  static constexpr std::uint64_t kWakeUpTag = ~std::uint64_t{0};

  // Raises EIdSocketError when the system gives no set.
  TEpoll();
  ~TEpoll();
  TEpoll(const TEpoll&) = delete;
  TEpoll& operator=(const TEpoll&) = delete;

  int Handle() const { return epoll_; }
  // Watches `socket` under `tag`. Raises EIdSocketError.
  void Add(int socket, std::uint64_t tag);
  // Stops watching `socket`; closing it does the same.
  void Remove(int socket) noexcept;
  // Waits at most `timeoutMs` (0: not at all) for ready descriptors and
  // writes up to `capacity` of them into `events`; returns how many, 0 after
  // the time-out or a failed wait. Ready ones that did not fit come first
  // next time, so every descriptor gets its turn.
  int Wait(epoll_event* events, int capacity, int timeoutMs) noexcept;
  // Any thread: every later Wait reports kWakeUpTag at once.
  void WakeUp() noexcept;

 private:
  int epoll_ = -1;
  int wakeUp_ = -1;  // an eventfd, watched in the set from the start
};
