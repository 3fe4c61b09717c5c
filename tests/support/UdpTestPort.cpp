#include "UdpTestPort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

sockaddr_in Address(in_addr_t host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// Binds a new UDP socket to 0.0.0.0:port (0: a port the system chooses); returns
// the socket and writes the port bound.
int BindPort(int& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    ADD_FAILURE() << "socket: " << std::strerror(errno);
    return -1;
  }
  sockaddr_in address = Address(INADDR_ANY, port);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "bind " << port << ": " << std::strerror(errno);
    return fd;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int FreeUdpPort() {
  int port = 0;
  const int fd = BindPort(port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool UdpPortIsFree(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Address(INADDR_ANY, port);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

void SendUdp(int port, const std::string& datagram) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const sockaddr_in target = Address(INADDR_LOOPBACK, port);
  const auto sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
                             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  ::close(fd);
  ASSERT_EQ(sent, static_cast<ssize_t>(datagram.size())) << std::strerror(errno);
}

BlockedUdpPort::BlockedUdpPort(int port) : port_(port) { socket_ = BindPort(port_); }

BlockedUdpPort::~BlockedUdpPort() {
  if (socket_ >= 0) ::close(socket_);
}
