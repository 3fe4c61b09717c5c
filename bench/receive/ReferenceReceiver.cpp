/*
 * Binds a UDP socket to a free loopback port and counts what arrives on a thread of its own, which
 * runs one of two receive loops. Both loops wait in poll and report to the same counter, which
 * also captures the thread's CPU clock on the first datagram. The destructor stops the loop, joins
 * the thread and only then closes the socket that it uses.
 */
#include "ReferenceReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "SocketReceiveBuffer.h"

namespace {

constexpr std::size_t kDatagramBytes = 8192;
constexpr unsigned kBatch = 64;

}  // namespace

ReferenceReceiver::ReferenceReceiver(Form form)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  RequestSocketReceiveBuffer(socket_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the kernel picks a free one; getsockname then reads it back for
  // port_.
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("reference receiver cannot bind");
  }
  port_ = ntohs(address.sin_port);
  if (form == Form::kBatched) {
    thread_ = std::thread([this] { RunBatched(); });
  } else {
    thread_ = std::thread([this] { RunOnePerWakeUp(); });
  }
}

ReferenceReceiver::~ReferenceReceiver() {
  // Set before the shutdown so that the woken thread sees it at its next loop test; otherwise
  // poll's timeout brings it there within a second.
  stop_ = true;
  ::shutdown(socket_, SHUT_RDWR);  // wakes the poll
  thread_.join();
  ::close(socket_);
}

void ReferenceReceiver::Count(std::uint64_t datagrams) {
  // Must run on the receiving thread, since it captures the caller's clock.
  if (!clock_.Captured()) clock_.CaptureCurrentThread();
  received_.fetch_add(datagrams, std::memory_order_relaxed);
}

void ReferenceReceiver::RunOnePerWakeUp() {
  char buffer[kDatagramBytes];
  pollfd wait{socket_, POLLIN, 0};
  while (!stop_.load(std::memory_order_relaxed)) {
    wait.revents = 0;
    if (::poll(&wait, 1, 1000) <= 0) continue;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // A length of 0 means no sender address, as after the shutdown; an empty datagram still has
    // one and is counted.
    if (recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length) <
            0 ||
        length == 0) {
      continue;
    }
    Count(1);
  }
}

void ReferenceReceiver::RunBatched() {
  std::vector<char> slots(kBatch * kDatagramBytes);
  std::array<mmsghdr, kBatch> headers{};
  std::array<iovec, kBatch> parts{};
  std::array<sockaddr_in, kBatch> senders{};
  pollfd wait{socket_, POLLIN, 0};
  while (!stop_.load(std::memory_order_relaxed)) {
    wait.revents = 0;
    if (::poll(&wait, 1, 1000) <= 0) continue;
    for (;;) {
      // Set up again before each call, because the kernel overwrites msg_namelen with the length
      // it returned.
      for (unsigned i = 0; i < kBatch; ++i) {
        parts[i] = iovec{slots.data() + i * kDatagramBytes, kDatagramBytes};
        headers[i].msg_hdr.msg_name = &senders[i];
        headers[i].msg_hdr.msg_namelen = sizeof senders[i];
        headers[i].msg_hdr.msg_iov = &parts[i];
        headers[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = recvmmsg(socket_, headers.data(), kBatch, MSG_DONTWAIT, nullptr);
      if (n <= 0 || headers[0].msg_hdr.msg_namelen == 0) break;  // empty, or shut down
      Count(static_cast<std::uint64_t>(n));
      // A short batch means that the queue was emptied: 150 waiting datagrams come as 64, 64 and
      // 22, then poll waits again.
      if (static_cast<unsigned>(n) < kBatch) break;
    }
  }
}
