/*
 * Sends datagrams over IPv6 and IPv4 loopback to a real receiver and reads back what it logged;
 * each test skips itself where the machine has no IPv6. Both families use the same port number but
 * arrive through separate bindings. An IPv6 port that cannot be taken must leave IPv4 reception
 * running, with the reason available from IPv6Failure().
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "HeldPort.h"
#include "RecordingReceiver.h"

namespace {

const char kInUse[] = "Could not bind socket. Address and port are already in use.";

// The result points into `log`, so the vector must outlive it; null means that no entry has this
// text.
const Received* Find(const std::vector<Received>& log, const std::string& text) {
  for (const Received& entry : log) {
    if (entry.text == text) return &entry;
  }
  return nullptr;
}

TEST(IPv6ReceptionTest, DatagramsOverIPv6ArriveWithTheSendersAddressBesideIPv4Ones) {
  if (!IPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
  RecordingReceiver receiver(true, false);
  receiver.server.SetActive(true);
  EXPECT_EQ(receiver.server.IPv6Failure(), "");
  Udp6Sender sender6;
  UdpSender sender4;
  sender6.Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: over six");
  sender4.Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: over four");
  // At 8193 bytes this is one over the default buffer of 8192, so it raises the tooLong count and
  // adds no log entry. That is why the log is awaited at two and the loss separately.
  sender6.Send(receiver.Port(), std::string(8193, 'x'));
  ASSERT_TRUE(receiver.log.WaitForCount(2));
  ASSERT_TRUE(WaitUntil([&] { return receiver.server.UdpLosses().tooLong == 1; }));
  const auto log = receiver.log.Snapshot();
  const Received* six = Find(log, "su: over six");
  const Received* four = Find(log, "su: over four");
  ASSERT_TRUE(six != nullptr && four != nullptr);
  EXPECT_EQ(six->senderIP, "::1");
  EXPECT_EQ(six->senderAddress, "::1");
  EXPECT_EQ(six->senderPort, sender6.Port());
  EXPECT_NE(six->binding, &receiver.server.Bindings().Items(0));
  EXPECT_EQ(four->senderIP, "127.0.0.1");
  EXPECT_EQ(four->binding, &receiver.server.Bindings().Items(0));
}

TEST(IPv6ReceptionTest, WithoutIPv6AskedForTheIPv6PortStaysFree) {
  if (!IPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
  RecordingReceiver receiver(false, false);
  receiver.server.SetActive(true);
  HeldPort held({.port = receiver.Port(), .family = AF_INET6});  // fails the test when taken
  EXPECT_EQ(receiver.server.IPv6Failure(), "");
}

TEST(IPv6ReceptionTest, AnIPv6PortInUseLeavesIPv4WorkingAndSaysWhy) {
  if (!IPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
  RecordingReceiver receiver(true, false);
  {
    HeldPort held({.port = receiver.Port(), .family = AF_INET6});
    receiver.server.SetActive(true);
    EXPECT_TRUE(receiver.server.Active());
    EXPECT_EQ(receiver.server.IPv6Failure(), kInUse);
    UdpSender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: still four");
    ASSERT_TRUE(receiver.log.WaitForCount(1));
    // Switched off while the port is still held. Once the block has freed it, the next activation
    // tries IPv6 again and must clear the failure text.
    receiver.server.SetActive(false);
  }
  receiver.server.SetActive(true);
  EXPECT_EQ(receiver.server.IPv6Failure(), "");
  Udp6Sender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: six again");
  ASSERT_TRUE(receiver.log.WaitForCount(2));
  EXPECT_EQ(receiver.log.Snapshot()[1].senderIP, "::1");
}

}  // namespace
