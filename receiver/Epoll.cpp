/*
 * Wraps an epoll set whose eventfd, added at construction, lets another thread end a Wait.
 */
#include "Epoll.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "IdExceptions.h"

TEpoll::TEpoll() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw EIdSocketError(errno);
  wakeUp_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeUp_ < 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(epoll_);
    throw EIdSocketError(error);
  }
  // A constructor that throws gets no destructor call, so both descriptors are closed here.
  try {
    Add(wakeUp_, kWakeUpTag);
  } catch (...) {
    ::close(wakeUp_);
    ::close(epoll_);
    throw;
  }
}

TEpoll::~TEpoll() {
  ::close(wakeUp_);
  ::close(epoll_);
}

void TEpoll::Add(int socket, std::uint64_t tag) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = tag;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) throw EIdSocketError(errno);
}

void TEpoll::Remove(int socket) noexcept { ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr); }

int TEpoll::Wait(epoll_event* events, int capacity, int timeoutMs) noexcept {
  const int count = ::epoll_wait(epoll_, events, capacity, timeoutMs);
  // A failed wait, such as one a signal interrupts, gives -1 and is reported as 0.
  return count > 0 ? count : 0;
}

void TEpoll::WakeUp() noexcept {
  // Never read back: a set that was woken up once stays awake.
  const std::uint64_t one = 1;
  // A full counter makes this fail instead of block, and the eventfd is readable then anyway.
  [[maybe_unused]] const auto written = ::write(wakeUp_, &one, sizeof one);
}
