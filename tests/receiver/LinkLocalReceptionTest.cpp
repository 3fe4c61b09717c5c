// Run by tests/support/with-two-links.sh: one link-local address, fe80::1,
// sends over two links, so only its link tells the two senders apart.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <map>
#include <string>

#include "LinkLocalPeers.h"
#include "RecordingReceiver.h"

namespace {

TEST(LinkLocalReceptionTest, OneAddressOverTwoLinksIsTwoSendersOverUdpAndTcp) {
  const std::vector<std::string> links = TestLinks();
  if (links.size() < 2) GTEST_SKIP() << "not run by with-two-links.sh";
  RecordingReceiver receiver(true, true);
  receiver.server.SetActive(true);
  ASSERT_EQ(receiver.server.IPv6Failure(), "");
  ASSERT_EQ(receiver.server.TcpFailure(), "");
  for (const std::string& link : links) {
    ASSERT_TRUE(LinkLocalPeer(SOCK_DGRAM, link, receiver.Port())
                    .Send("<34>Oct 11 22:14:15 router su: udp " + link));
  }
  ASSERT_TRUE(receiver.log.WaitForCount(links.size()));
  for (std::size_t i = 0; i < links.size(); ++i) {
    // Each connection until its frame is in, as a switch-off would discard it.
    LinkLocalPeer tcp(SOCK_STREAM, links[i], receiver.Port());
    ASSERT_TRUE(tcp.Send("<34>Oct 11 22:14:15 router su: tcp " + links[i] + "\n"));
    ASSERT_TRUE(receiver.log.WaitForCount(links.size() + i + 1));
  }
  std::map<std::string, std::string> peerOf;  // by message
  for (const Received& entry : receiver.log.Snapshot()) {
    EXPECT_EQ(entry.senderAddress, entry.senderIP) << entry.text;
    peerOf[entry.text] = entry.senderIP;
  }
  for (const std::string& link : links) {
    EXPECT_EQ(peerOf["su: udp " + link], "fe80::1%" + link);
    EXPECT_EQ(peerOf["su: tcp " + link], "fe80::1%" + link);
  }
}

}  // namespace
