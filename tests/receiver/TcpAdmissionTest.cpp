/*
 * Checks how TTcpAdmission chooses the connection that makes way for a newcomer, and which
 * addresses PeerKeyOf counts as one sender. The fixture fills slots of a small table with idle
 * times set by hand, so no socket is opened and no test has to wait. The tests report events
 * through Opened, Received and Closed and then ask RoomFor, which gives nothing while the newcomer
 * fits. Otherwise its answer tells whether the peer's own share is the reason, and names the slot
 * idle longest.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "PeerKey.h"
#include "TcpAdmission.h"

namespace {

using namespace std::chrono_literals;
using TClock = TTcpAdmission::TClock;

TPeerKey Key(const std::string& address, std::uint32_t scope = 0) {
  sockaddr_storage peer{};
  if (address.find(':') == std::string::npos) {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(peer);
    ipv4.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &ipv4.sin_addr), 1) << address;
  } else {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(peer);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_scope_id = scope;
    EXPECT_EQ(inet_pton(AF_INET6, address.c_str(), &ipv6.sin6_addr), 1) << address;
  }
  return PeerKeyOf(reinterpret_cast<const sockaddr&>(peer));
}

struct KeyCase {
  const char* a;
  std::uint32_t scopeA;
  const char* b;
  std::uint32_t scopeB;
  bool samePeer;
};

TEST(PeerKeyTest, AnIPv6SenderCountsByItsSlash64AndAMappedAddressAsItsIPv4One) {
  // Link-local senders have the same /64 on every link, so there the scope must tell them apart:
  // fe80::1 on 2 and on 3 are two peers.
  const KeyCase cases[] = {
      {"192.0.2.1", 0, "192.0.2.1", 0, true},
      {"192.0.2.1", 0, "192.0.2.2", 0, false},
      {"192.0.2.1", 0, "::ffff:192.0.2.1", 0, true},
      {"::ffff:192.0.2.1", 0, "::ffff:192.0.2.2", 0, false},
      {"2001:db8:1:2::1", 0, "2001:db8:1:2:ffff:ffff:ffff:ffff", 0, true},
      {"2001:db8:1:2::1", 0, "2001:db8:1:3::1", 0, false},
      {"2001:db8::1", 0, "192.0.2.1", 0, false},
      {"fe80::1", 2, "fe80::2", 2, true},
      {"fe80::1", 2, "fe80::1", 3, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(Key(c.a, c.scopeA) == Key(c.b, c.scopeB), c.samePeer);
  }
}

// A table of twenty, so a peer's share is two connections.
class TcpAdmissionTest : public ::testing::Test {
 protected:
  // Opens `peer`'s connection in the next slot, `ago` before the test's now.
  std::size_t Open(const std::string& peer, std::chrono::seconds ago) {
    const std::size_t slot = next++;
    admission.Opened(slot, Key(peer), now - ago);
    return slot;
  }

  TTcpAdmission admission{20};
  // Read once, so that idle times are exact differences and do not grow while a test runs.
  const TClock::time_point now = TClock::now();
  std::size_t next = 0;
};

TEST_F(TcpAdmissionTest, ANewcomerFitsBelowTheLimitAndItsPeersShare) {
  EXPECT_EQ(admission.PeerShare(), 2u);
  EXPECT_FALSE(admission.RoomFor(Key("192.0.2.1")).has_value());
  Open("192.0.2.1", 5s);
  EXPECT_FALSE(admission.RoomFor(Key("192.0.2.1")).has_value());
  EXPECT_FALSE(admission.RoomFor(Key("192.0.2.2")).has_value());
}

TEST_F(TcpAdmissionTest, APeerAtItsShareGivesUpItsOwnConnectionIdleLongest) {
  Open("192.0.2.9", 50s);  // idler, but of another peer
  Open("192.0.2.1", 10s);
  // The mapped form counts for the same peer, which brings it to its share of two.
  const std::size_t idlest = Open("::ffff:192.0.2.1", 20s);
  const auto room = admission.RoomFor(Key("192.0.2.1"));
  ASSERT_TRUE(room.has_value());
  EXPECT_TRUE(room->peerAtShare);
  EXPECT_EQ(room->idlest, idlest);
}

TEST_F(TcpAdmissionTest, AFullTableGivesUpTheConnectionIdleLongestOfAllAndReceivingKeepsOne) {
  std::vector<std::size_t> slots;
  for (int i = 0; i < 20; ++i) {
    // Each address lies in a /64 of its own, so no peer reaches its share and only the limit of
    // twenty matters. Slot 0 is idle for 100 s, slot 19 for 81 s.
    slots.push_back(Open("2001:db8:" + std::to_string(i) + "::1", std::chrono::seconds(100 - i)));
  }
  auto room = admission.RoomFor(Key("2001:db8:99::1"));
  ASSERT_TRUE(room.has_value());
  EXPECT_FALSE(room->peerAtShare);
  EXPECT_EQ(room->idlest, slots[0]);
  // The relay that sent now and then keeps its connection while others are idler.
  admission.Received(slots[0], now);
  room = admission.RoomFor(Key("2001:db8:99::1"));
  EXPECT_EQ(room->idlest, slots[1]);
  admission.Closed(slots[5]);
  EXPECT_FALSE(admission.RoomFor(Key("2001:db8:99::1")).has_value());
}

TEST_F(TcpAdmissionTest, OfEquallyIdleConnectionsTheLowerSlotGoesFirst) {
  for (int i = 0; i < 20; ++i) Open("2001:db8:" + std::to_string(i) + "::1", 7s);
  EXPECT_EQ(admission.RoomFor(Key("192.0.2.1"))->idlest, 0u);
}

TEST_F(TcpAdmissionTest, ALimitLoweredToNothingLeavesNoConnectionToGiveUp) {
  admission.LowerLimit(0);
  EXPECT_EQ(admission.PeerShare(), 1u);
  // Two answers are nested here: a result means there is no room, and its empty `idlest` means
  // there is nothing to close either.
  const auto room = admission.RoomFor(Key("192.0.2.1"));
  ASSERT_TRUE(room.has_value());
  EXPECT_FALSE(room->idlest.has_value());
  admission.LowerLimit(50);  // never above the table made
  EXPECT_EQ(admission.Limit(), 20u);
}

}  // namespace
