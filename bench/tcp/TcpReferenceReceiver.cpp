/*
 * Takes loopback connections on a single thread and counts the line feeds that arrive, without
 * keeping the messages. The constructor binds and listens before it starts the thread, so the port
 * is known and clients can connect once it returns. Run then waits on epoll and hands each event
 * to Accept or Read until the destructor sets stop_.
 */
#include "TcpReferenceReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

TcpReferenceReceiver::TcpReferenceReceiver()
    : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so the system picks one; getsockname writes it into the same address.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::listen(listener_, 128) != 0) {
    throw std::runtime_error("TCP reference receiver cannot listen");
  }
  port_ = ntohs(address.sin_port);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
  thread_ = std::thread([this] { Run(); });
}

TcpReferenceReceiver::~TcpReferenceReceiver() {
  stop_ = true;
  // Run still uses both descriptors, so they are closed only after the thread has ended.
  thread_.join();
  ::close(epoll_);
  ::close(listener_);
}

void TcpReferenceReceiver::Run() {
  epoll_event events[64];
  while (!stop_.load(std::memory_order_relaxed)) {
    // The 100 ms limit lets the loop notice stop_ even when nothing arrives.
    const int ready = ::epoll_wait(epoll_, events, 64, 100);
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listener_) {
        Accept();
      } else if (!Read(fd)) {
        ::close(fd);  // leaves the epoll set with it
      }
    }
  }
}

void TcpReferenceReceiver::Accept() {
  // The listener does not block, so this takes every waiting connection and ends at the first
  // error, normally EAGAIN.
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }
}

bool TcpReferenceReceiver::Read(int fd) {
  static thread_local char buffer[kReadBytes];
  // One read per wake-up, as fair to the other connections as ours is.
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got == 0) return false;
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  std::uint64_t frames = 0;
  const char* at = buffer;
  const char* const end = buffer + got;
  // A frame counts when its line feed arrives: "a\nb\nc" adds 2, and "c" is counted by a later
  // read. No text has to be carried over.
  while ((at = static_cast<const char*>(
              std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
    ++frames;
    ++at;
  }
  if (!clock_.Captured()) clock_.CaptureCurrentThread();
  received_.fetch_add(frames, std::memory_order_relaxed);
  return true;
}
