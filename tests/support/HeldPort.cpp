/*
 * Occupies a port for as long as a HeldPort lives: the constructor builds the socket address,
 * binds it and reads back the port number, and the destructor closes the socket. On failure, errno
 * carries the reason from Bind to the constructor's message.
 */
#include "HeldPort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

sockaddr_storage Address(const PortToHold& what, socklen_t& length) {
  sockaddr_storage address{};
  address.ss_family = static_cast<sa_family_t>(what.family);
  const auto port = htons(static_cast<std::uint16_t>(what.port));
  if (what.family == AF_INET6) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
    ipv6.sin6_port = port;
    ipv6.sin6_addr = what.loopback ? in6addr_loopback : in6addr_any;
    length = sizeof ipv6;
  } else {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
    ipv4.sin_port = port;
    ipv4.sin_addr.s_addr = htonl(what.loopback ? INADDR_LOOPBACK : INADDR_ANY);
    length = sizeof ipv4;
  }
  return address;
}

// A socket bound and, for a stream, listening as `what` says; -1 when it
// cannot be, with errno saying why.
int Bind(const PortToHold& what) {
  const int fd = ::socket(what.family, what.type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Otherwise an IPv6 wildcard socket could take the IPv4 port too, and holding both families side
  // by side would fail.
  if (what.family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  socklen_t length = 0;
  const sockaddr_storage address = Address(what, length);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      (what.type == SOCK_STREAM && ::listen(fd, 1) != 0)) {
    // Saved because close may overwrite errno, which the constructor still reports.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int LocalPort(int socket) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(local).sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port);
}

}  // namespace

HeldPort::HeldPort(PortToHold what) : socket_(Bind(what)) {
  if (socket_ >= 0) {
    // Asked of the socket, since with port 0 the system picks the number.
    port_ = LocalPort(socket_);
  } else if (!what.mayFail) {
    // Marks the test failed but lets it run on, with socket_ at -1.
    ADD_FAILURE() << "cannot hold port " << what.port << ": " << std::strerror(errno);
  }
}

HeldPort::~HeldPort() {
  if (socket_ >= 0) ::close(socket_);
}
