#include "CrossThreadWakeUp.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <system_error>

TCrossThreadWakeUp::TCrossThreadWakeUp(QObject* parent)
    : QObject(parent), eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (eventFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TCrossThreadWakeUp::Serve);
}

TCrossThreadWakeUp::~TCrossThreadWakeUp() {
  // The notifier must stop watching before the descriptor goes.
  delete notifier_;
  ::close(eventFd_);
}

void TCrossThreadWakeUp::Post() noexcept {
  const std::uint64_t one = 1;
  // Fails only when the counter is about to overflow, and then a wake-up is
  // pending anyway.
  [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
}

void TCrossThreadWakeUp::Serve() {
  std::uint64_t posted = 0;
  // Resets the counter, so that the notifier fires again only for new posts.
  [[maybe_unused]] const ssize_t read = ::read(eventFd_, &posted, sizeof posted);
  emit WokenUp();
}
