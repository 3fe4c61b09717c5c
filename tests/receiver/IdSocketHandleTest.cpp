/*
 * Pins down the socket layer below the servers: the error texts and class hierarchy, the list of
 * bindings, how a handle picks its port, and how it names a sender. The port tests use real
 * loopback sockets, with HeldPort either occupying a port beforehand or probing afterwards whether
 * it is free. A handle is used in a fixed order: address, port and range first, then
 * AllocateSocket, then Bind, after which Port() gives the port in use.
 */
#include "IdSocketHandle.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "HeldPort.h"
#include "IdExceptions.h"
#include "SenderCounter.h"
#include "UdpTestSupport.h"

namespace {

TEST(SocketErrorTest, MessageCarriesTheSystemNumberAndTheTextOfItsCondition) {
  struct Case {
    int code;
    const char* message;
  };
  // The numbers are Linux errno values. The text comes from the class's own table, not from the
  // system: ENOENT is a valid errno and still yields just the number and an empty second line, as
  // 10013 does. The blank after "would block." belongs to the text.
  const Case cases[] = {
      {EACCES, "Socket Error # 13\r\nAccess denied."},
      {EWOULDBLOCK, "Socket Error # 11\r\nOperation would block. "},
      {EADDRINUSE, "Socket Error # 98\r\nAddress already in use."},
      {EMSGSIZE, "Socket Error # 90\r\nMessage too long."},
      {ENOTEMPTY, "Socket Error # 39\r\nDirectory not empty"},
      {ENOENT, "Socket Error # 2\r\n"},
      {10013, "Socket Error # 10013\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const EIdSocketError error(c.code);
    EXPECT_EQ(error.ErrorCode(), c.code);
    EXPECT_EQ(error.Message(), c.message);
  }
}

TEST(SocketErrorTest, OtherFailuresCarryTheirFixedTexts) {
  EXPECT_EQ(EIdInvalidPortRange(5, 3).Message(), "Invalid Port Range (5 - 3)");
  EXPECT_EQ(EIdCanNotBindPortInRange(7, 9).Message(), "Can not bind in port range (7 - 9)");
  EXPECT_EQ(EIdCouldNotBindSocket().Message(),
            "Could not bind socket. Address and port are already in use.");
  EXPECT_EQ(EIdInvalidSocket().Message(), "Cannot allocate socket.");
  EXPECT_EQ(EIdStackSetSizeExceeded().Message(), "Set Size Exceeded.");
  // Callers that catch a base class depend on these relations; a changed base stops the build here
  // instead of letting an exception slip past a handler.
  static_assert(std::is_base_of_v<EIdSocketHandleError, EIdCouldNotBindSocket>);
  static_assert(std::is_base_of_v<EIdSocketHandleError, EIdInvalidPortRange>);
  static_assert(std::is_base_of_v<EIdSocketHandleError, EIdCanNotBindPortInRange>);
  static_assert(std::is_base_of_v<EIdStackError, EIdStackSetSizeExceeded>);
  static_assert(std::is_base_of_v<EIdStackError, EIdStackInitializationFailed>);
  static_assert(std::is_base_of_v<EIdException, EIdSocketError>);
  static_assert(std::is_base_of_v<EIdException, EIdSocketHandleError>);
  static_assert(std::is_base_of_v<EIdException, EIdStackError>);
  static_assert(std::is_base_of_v<EIdException, EIdInvalidSocket>);
  static_assert(std::is_base_of_v<EIdException, EIdWS2StubError>);
}

TEST(SocketHandlesTest, NewBindingsStartWithTheDefaultPortInInsertionOrder) {
  TIdSocketHandles bindings;
  bindings.SetDefaultPort(514);
  TIdSocketHandle& first = bindings.Add();
  // The default port is copied into a binding when it is added, so this change reaches the second
  // binding and leaves the first at 514.
  bindings.SetDefaultPort(600);
  TIdSocketHandle& second = bindings.Add();
  ASSERT_EQ(bindings.Count(), 2u);
  // Comparing addresses shows that Add returns the stored element itself and that a later Add does
  // not move it; other tests keep such references.
  EXPECT_EQ(&bindings.Items(0), &first);
  EXPECT_EQ(&bindings.Items(1), &second);
  EXPECT_EQ(first.Port(), 514);
  EXPECT_EQ(second.Port(), 600);
  EXPECT_EQ(first.IP(), "");
  EXPECT_FALSE(first.SocketOpen());
  EXPECT_THROW(bindings.Items(2), std::out_of_range);
  bindings.Clear();
  EXPECT_EQ(bindings.Count(), 0u);
}

// Binds one handle on 127.0.0.1 with the given port range.
class PortRangeTest : public ::testing::Test {
 protected:
  void BindInRange(int portMin, int portMax) {
    handle.SetIP("127.0.0.1");
    // Port 0 is what brings the client range into play; a handle with a port of its own ignores
    // the range.
    handle.SetPort(0);
    handle.SetClientPortMin(portMin);
    handle.SetClientPortMax(portMax);
    handle.AllocateSocket();
    handle.Bind();
  }
  TIdSocketHandle handle;
};

TEST_F(PortRangeTest, ReversedRangeIsRefused) {
  try {
    BindInRange(5, 3);
    FAIL();
  } catch (const EIdInvalidPortRange& e) {
    EXPECT_EQ(e.Message(), "Invalid Port Range (5 - 3)");
  }
}

TEST_F(PortRangeTest, RangeWithoutAFreePortIsRefused) {
  // The range holds a single port and that one is taken, so every candidate fails. The error then
  // names the range instead of being EIdCouldNotBindSocket.
  HeldPort taken({.loopback = true});
  const int port = taken.Port();
  try {
    BindInRange(port, port);
    FAIL();
  } catch (const EIdCanNotBindPortInRange& e) {
    EXPECT_EQ(e.Message(), "Can not bind in port range (" + std::to_string(port) + " - " +
                               std::to_string(port) + ")");
  }
}

TEST_F(PortRangeTest, PortsInUseAreSkippedFromTheTopDown) {
  HeldPort taken({.loopback = true});
  // With 40000 held, the range becomes 39999 to 40000: 40000 is refused and the handle must end on
  // 39999. The probe below is a temporary that releases the port at the end of its statement,
  // before BindInRange needs it.
  const int free = taken.Port() - 1;
  if (!HeldPort({.port = free, .loopback = true, .mayFail = true}).Bound())
    GTEST_SKIP() << "port below the held one is taken";
  BindInRange(free, taken.Port());
  EXPECT_EQ(handle.Port(), free);
}

TEST_F(PortRangeTest, APortOfItsOwnIgnoresTheRange) {
  HeldPort taken({.loopback = true});
  handle.SetClientPortMin(1);
  handle.SetClientPortMax(2);
  handle.SetIP("127.0.0.1");
  handle.SetPort(taken.Port());
  handle.AllocateSocket();
  // The exception type is the evidence: had the range 1 to 2 been used, a failure would have been
  // EIdCanNotBindPortInRange.
  EXPECT_THROW(handle.Bind(), EIdCouldNotBindSocket);
}

TEST(SocketHandleTest, DestroyingAnOpenBindingClosesItsSocket) {
  int port = 0;
  {
    TIdSocketHandle handle;
    handle.SetIP("127.0.0.1");
    handle.AllocateSocket();
    handle.Bind();
    EXPECT_TRUE(handle.SocketOpen());
    port = handle.Port();
  }
  // The probe can bind only if the handle's destructor closed the socket when the block ended.
  EXPECT_TRUE(HeldPort({.port = port, .loopback = true, .mayFail = true}).Bound());
}

// One link-local address on two links (index 1 is the loopback link; an
// index above INT_MAX names none) is two senders: in SenderIP, which gives
// the row its peer, and so in the statistics, which count by peer.
TEST(SocketHandleTest, OneLinkLocalAddressOnTwoLinksIsRecordedAndCountedAsTwoSenders) {
  const auto from = [](std::uint32_t scope) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(514);
    EXPECT_EQ(inet_pton(AF_INET6, "fe80::1", &address.sin6_addr), 1);
    // Unlike the port, the scope id stays in host byte order. As a signed 32-bit number,
    // 4000000000 would turn into -294967296, which the expected text rules out.
    address.sin6_scope_id = scope;
    return address;
  };
  const sockaddr_in6 links[] = {from(1), from(4000000000u), from(1)};
  TIdSocketHandle binding;
  TSenderCounter senders;
  std::vector<std::string> recorded;
  for (const sockaddr_in6& link : links) {
    // The handle has no open socket here; RecordSender works from the address alone, and each call
    // replaces the previous sender.
    binding.RecordSender(reinterpret_cast<const sockaddr&>(link));
    recorded.push_back(binding.SenderIP());
    senders.Count("router", binding.SenderIP(), 0);
  }
  EXPECT_EQ(recorded, (std::vector<std::string>{"fe80::1%lo", "fe80::1%4000000000", "fe80::1%lo"}));
  EXPECT_EQ(binding.SenderPort(), 514);
  const std::vector<TSenderCount> top = senders.Top(10);
  // Three records give two rows: "%lo" was seen twice and comes first, the other link once.
  // Without the scope in the text there would be one row of three.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].Peer, "fe80::1%lo");
  EXPECT_EQ(top[0].Count, 2u);
  EXPECT_EQ(top[1].Peer, "fe80::1%4000000000");
  EXPECT_EQ(top[1].Count, 1u);
}

}  // namespace
