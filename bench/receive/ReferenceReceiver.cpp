#include "ReferenceReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "SocketReceiveBuffer.h"

ReferenceReceiver::ReferenceReceiver() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  RequestSocketReceiveBuffer(socket_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("reference receiver cannot bind");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

ReferenceReceiver::~ReferenceReceiver() {
  stop_ = true;
  ::shutdown(socket_, SHUT_RDWR);  // wakes the poll
  thread_.join();
  ::close(socket_);
}

void ReferenceReceiver::Run() {
  char buffer[8192];
  pollfd wait{socket_, POLLIN, 0};
  while (!stop_.load(std::memory_order_relaxed)) {
    wait.revents = 0;
    if (::poll(&wait, 1, 1000) <= 0) continue;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    if (recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length) <
            0 ||
        length == 0) {
      continue;
    }
    if (!clock_.Captured()) clock_.CaptureCurrentThread();
    received_.fetch_add(1, std::memory_order_relaxed);
  }
}
