/*
 * Finds, probes and sends to UDP ports, using short-lived sockets that are closed before each
 * function returns.
 */
#include "UdpTestPort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "HeldPort.h"

namespace {

sockaddr_in Address(in_addr_t host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

// The temporary releases the port at the end of this statement, so another program may take it
// before the caller binds it.
int FreeUdpPort() { return HeldPort().Port(); }

bool UdpPortIsFree(int port) { return HeldPort({.port = port, .mayFail = true}).Bound(); }

void SendUdp(int port, const std::string& datagram) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const sockaddr_in target = Address(INADDR_LOOPBACK, port);
  const auto sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
                             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  ::close(fd);
  ASSERT_EQ(sent, static_cast<ssize_t>(datagram.size())) << std::strerror(errno);
}
