/*
 * Sends test traffic from a link-local address over one chosen link. The constructor builds both
 * ends with OnLink, binds the socket to the near one and connects it to the far one. That
 * connection fixes the destination, so Send passes bytes alone. TestLinks supplies the link names
 * a test can use.
 */
#include "LinkLocalPeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

sockaddr_in6 OnLink(const std::string& link, int port) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET6, kLinkLocalAddress, &address.sin6_addr);
  // Link-local addresses repeat on every link, so the scope id is what selects one; if_nametoindex
  // gives 0 for an unknown name.
  address.sin6_scope_id = if_nametoindex(link.c_str());
  return address;
}

}  // namespace

std::vector<std::string> TestLinks() {
  const char* names = std::getenv("SYSLOG_TEST_LINKS");
  std::vector<std::string> links;
  std::istringstream words(names != nullptr ? names : "");
  for (std::string link; words >> link;) links.push_back(link);
  return links;
}

LinkLocalPeer::LinkLocalPeer(int type, const std::string& link, int port) {
  // Port 0 lets the system choose the sending port.
  const sockaddr_in6 local = OnLink(link, 0);
  const sockaddr_in6 target = OnLink(link, port);
  EXPECT_NE(local.sin6_scope_id, 0u) << "no link " << link;
  socket_ = ::socket(AF_INET6, type | SOCK_CLOEXEC, 0);
  const auto* localAddress = reinterpret_cast<const sockaddr*>(&local);
  const auto* targetAddress = reinterpret_cast<const sockaddr*>(&target);
  if (socket_ < 0 || ::bind(socket_, localAddress, sizeof local) != 0 ||
      ::connect(socket_, targetAddress, sizeof target) != 0) {
    ADD_FAILURE() << "no " << (type == SOCK_STREAM ? "TCP" : "UDP") << " peer on " << link << ": "
                  << std::strerror(errno);
  }
}

LinkLocalPeer::~LinkLocalPeer() {
  if (socket_ >= 0) ::close(socket_);
}

bool LinkLocalPeer::Send(const std::string& bytes) const {
  std::size_t sent = 0;
  // The loop continues after a partial send, and its test comes last so that empty `bytes` still
  // reach send().
  do {
    const ssize_t got = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    sent += static_cast<std::size_t>(got);
  } while (sent < bytes.size());
  return true;
}
