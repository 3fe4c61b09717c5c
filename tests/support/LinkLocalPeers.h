#pragma once

#include <string>
#include <vector>

// Senders on links of their own, for the tests that tests/support/with-two-links.sh
// runs in a network namespace made for them: two links, each with the
// link-local address fe80::1, so that one address comes over two links.

// The address every such link carries.
inline constexpr char kLinkLocalAddress[] = "fe80::1";

// The names of those links (SYSLOG_TEST_LINKS); empty where the test does not
// run in such a namespace.
std::vector<std::string> TestLinks();

// A UDP or TCP socket bound to fe80::1 on `link`, sending to fe80::1 at `port`
// over the same link, so that the receiver sees it come from that link.
// Failures of the system calls fail the calling test.
class LinkLocalPeer {
 public:
  // `type`: SOCK_DGRAM or SOCK_STREAM (connected at once).
  LinkLocalPeer(int type, const std::string& link, int port);
  ~LinkLocalPeer();
  LinkLocalPeer(const LinkLocalPeer&) = delete;
  LinkLocalPeer& operator=(const LinkLocalPeer&) = delete;

  // One datagram, or all of `bytes` over the connection; false on a failure.
  bool Send(const std::string& bytes) const;

 private:
  int socket_ = -1;
};
