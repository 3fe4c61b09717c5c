#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "DatagramLosses.h"
#include "IdUDPServer.h"
#include "SocketReceiveBuffer.h"
#include "UdpTestSupport.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

TEST(DatagramLossesTest, SystemCounterGrowthIsCountedAcrossWrapAndNewSockets) {
  TDatagramLosses losses;
  losses.TakeSystemDropCounter(5);
  losses.TakeSystemDropCounter(5);  // read again at the next wake-up
  EXPECT_EQ(losses.SystemDropped(), 5u);
  losses.NewSocket();
  losses.TakeSystemDropCounter(0xFFFFFFFEu);
  losses.TakeSystemDropCounter(1);  // the 32-bit counter wrapped
  EXPECT_EQ(losses.SystemDropped(), 5ull + 0xFFFFFFFEull + 3ull);
  losses.AddTooLong();
  losses.AddHandlingFailed();
  EXPECT_EQ(losses.Total(), losses.SystemDropped() + 2u);
}

// A server on 127.0.0.1 whose handler records every datagram, raises on
// "fail", and holds the first datagram until the test lets it go.
class ReceptionLossTest : public ::testing::Test {
 protected:
  ReceptionLossTest() {
    server.SetThreadedEvent(true);
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(0);
    server.SetOnUDPRead([this](TComponent*, TStream& data, TIdSocketHandle& binding) {
      const Delivery delivery = Record(data, binding);
      log.Add(delivery);
      if (holdFirst && log.Snapshot().size() == 1) {
        firstInHand.Set();
        release.WaitFor();
      }
      if (delivery.bytes == "fail") throw std::runtime_error("handler failed");
    });
  }
  ~ReceptionLossTest() override { release.Set(); }

  TIdSocketHandle& Binding() { return server.Bindings().Items(0); }
  int Port() { return Binding().Port(); }
  std::size_t Delivered(const std::string& bytes) {
    std::size_t count = 0;
    for (const Delivery& delivery : log.Snapshot()) count += delivery.bytes == bytes ? 1 : 0;
    return count;
  }

  std::atomic<bool> holdFirst{false};
  Signal firstInHand;
  Signal release;
  DeliveryLog log;
  UdpSender sender;
  TIdUDPServer server{nullptr};
};

TEST_F(ReceptionLossTest, TooLongAndFailedDatagramsAreCountedAndKeptAcrossActivations) {
  server.SetActive(true);
  sender.Send(Port(), std::string(8193, 'x'));
  sender.Send(Port(), "fail");
  sender.Send(Port(), "ok");
  ASSERT_TRUE(log.WaitForCount(2));
  const TDatagramLosses& losses = Binding().Losses();
  EXPECT_EQ(losses.TooLong(), 1u);
  EXPECT_EQ(losses.HandlingFailed(), 1u);
  EXPECT_EQ(losses.SystemDropped(), 0u);

  server.SetActive(false);
  server.SetActive(true);
  sender.Send(Port(), "again");
  ASSERT_TRUE(log.WaitForCount(3));
  EXPECT_EQ(losses.Total(), 2u);
}

TEST_F(ReceptionLossTest, ReceiveBufferIsReadBackAsGranted) {
  server.SetActive(true);
  const int granted = Binding().ReceiveBufferSize();
  EXPECT_GT(granted, 0);
  EXPECT_EQ(granted, GrantedSocketReceiveBuffer(Binding().Handle()));
}

// The drops are read at every wake-up of the listener, so those just before a
// quiet spell show within one wait, with no datagram after them to carry them.
TEST_F(ReceptionLossTest, FloodOverrunningASmallBufferIsCountedBeforeAQuietSpell) {
  constexpr int kFlood = 300;
  holdFirst = true;
  Binding().SetRequestedReceiveBufferSize(1);  // the system's smallest
  server.SetActive(true);
  EXPECT_LT(Binding().ReceiveBufferSize(), 64 * 1024);
  sender.Send(Port(), "first");
  ASSERT_TRUE(firstInHand.WaitFor());
  for (int i = 0; i < kFlood; ++i) sender.Send(Port(), "flood");
  release.Set();
  const TDatagramLosses& losses = Binding().Losses();
  // Every datagram sent is either delivered or counted as lost.
  EXPECT_TRUE(WaitUntil([&] {
    return Delivered("first") + Delivered("flood") + losses.SystemDropped() ==
           static_cast<std::size_t>(kFlood) + 1;
  })) << Delivered("flood")
      << " + " << losses.SystemDropped();
  EXPECT_GT(losses.SystemDropped(), 0u);
  EXPECT_EQ(losses.TooLong() + losses.HandlingFailed(), 0u);
}

}  // namespace
