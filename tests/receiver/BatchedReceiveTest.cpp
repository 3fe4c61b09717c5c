#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "DatagramBatch.h"
#include "IdUDPServer.h"
#include "UdpBatchSource.h"
#include "UdpTestSupport.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// A server on 127.0.0.1 whose handler waits at its first and second datagram
// until the test lets it go, so that what follows queues up and is taken in
// batches, and a batch can be held in the middle.
class BatchedReceiveTest : public ::testing::Test {
 protected:
  struct Hold {
    Signal inHand;
    Signal release;
  };

  BatchedReceiveTest() {
    server.SetThreadedEvent(true);
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(0);
    server.SetOnUDPRead([this](TComponent*, TStream& data, TIdSocketHandle& binding) {
      log.Add(Record(data, binding));
      const std::size_t delivered = log.Snapshot().size();
      if (delivered <= std::size(holds)) {
        holds[delivered - 1].inHand.Set();
        holds[delivered - 1].release.WaitFor();
      }
    });
    server.SetActive(true);
  }
  // A failed test must not leave the listener waiting in its handler.
  ~BatchedReceiveTest() override {
    for (Hold& hold : holds) hold.release.Set();
  }

  int Port() { return server.Bindings().Items(0).Port(); }

  // Sends `queued` datagrams behind a held first one, then switches off while
  // the listener holds the second, so the stop falls inside a batch.
  void SwitchOffInsideABatchOf(int queued) {
    sender.Send(Port(), "first");
    ASSERT_TRUE(holds[0].inHand.WaitFor());
    for (int i = 0; i < queued; ++i) sender.Send(Port(), std::to_string(i));
    holds[0].release.Set();
    ASSERT_TRUE(holds[1].inHand.WaitFor());
    auto off = std::async(std::launch::async, [this] { server.SetActive(false); });
    // The socket is shut down only after the stop was requested.
    ASSERT_TRUE(WaitUntil([this] { return !server.Bindings().Items(0).SocketOpen(); }));
    holds[1].release.Set();
    ASSERT_EQ(off.wait_for(10s), std::future_status::ready);
  }

  Hold holds[2];
  DeliveryLog log;
  UdpSender sender;
  UdpSender other{"127.0.0.2"};
  TIdUDPServer server{nullptr};
};

TEST_F(BatchedReceiveTest, QueuedDatagramsKeepArrivalOrderAndTheirOwnSender) {
  holds[1].release.Set();
  sender.Send(Port(), "first");
  ASSERT_TRUE(holds[0].inHand.WaitFor());
  // More than one batch, alternating in runs so a sender mix-up shows.
  constexpr int kCount = 150;
  auto from = [&](int i) -> const UdpSender& { return (i / 7) % 2 == 0 ? sender : other; };
  for (int i = 0; i < kCount; ++i) from(i).Send(Port(), std::to_string(i));
  holds[0].release.Set();
  ASSERT_TRUE(log.WaitForCount(kCount + 1));
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kCount + 1));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    const Delivery& delivery = got[static_cast<std::size_t>(i + 1)];
    EXPECT_EQ(delivery.bytes, std::to_string(i));
    EXPECT_EQ(delivery.position, 0);
    EXPECT_EQ(delivery.senderIP, from(i).IP());
    EXPECT_EQ(delivery.senderPort, from(i).Port());
  }
}

// The stop cuts a batch short: held at the first of a full batch, the
// listener hands over none of the other 63 once switching off has begun.
TEST_F(BatchedReceiveTest, SwitchingOffDuringABatchDeliversNothingMore) {
  ASSERT_NO_FATAL_FAILURE(SwitchOffInsideABatchOf(100));
  EXPECT_EQ(log.Snapshot().size(), 2u);
  EXPECT_FALSE(server.Active());
}

// What the stop kept from being handed over was received all the same: it
// is counted as lost, so that received = delivered + lost still holds.
TEST_F(BatchedReceiveTest, DatagramsAStopCutOffAreCountedAsLost) {
  constexpr int kQueued = 10;
  ASSERT_NO_FATAL_FAILURE(SwitchOffInsideABatchOf(kQueued));
  const TDatagramLosses& losses = server.Bindings().Items(0).Losses();
  // The ten queued ones came in one batch (fewer than its slots); one was handed over.
  EXPECT_EQ(log.Snapshot().size(), 2u);
  EXPECT_EQ(losses.DiscardedOnStop(), static_cast<std::uint64_t>(kQueued - 1));
  EXPECT_EQ(losses.Total(), static_cast<std::uint64_t>(kQueued - 1));
}

// Two bindings, one with a backlog of many batches: the other's datagram,
// sent after the backlog, still comes within the first pass that sees it,
// not after the whole backlog.
TEST(ListenerFairnessTest, AFloodedBindingLeavesTheOthersTheirTurnInEachPass) {
  constexpr std::uint64_t kBacklog = 1000;
  TIdUDPServer server(nullptr);
  server.SetThreadedEvent(true);
  for (int i = 0; i < 2; ++i) {
    TIdSocketHandle& binding = server.Bindings().Add();
    binding.SetIP("127.0.0.1");
    binding.SetPort(0);
  }
  Signal firstInHand;
  Signal release;
  DeliveryLog log;
  server.SetOnUDPRead([&](TComponent*, TStream& data, TIdSocketHandle& binding) {
    log.Add(Record(data, binding));
    if (log.Snapshot().size() == 1) {
      firstInHand.Set();
      release.WaitFor();
    }
  });
  server.SetActive(true);
  TIdSocketHandle& flooded = server.Bindings().Items(0);
  TIdSocketHandle& quiet = server.Bindings().Items(1);
  UdpSender sender;
  sender.Send(flooded.Port(), "first");
  ASSERT_TRUE(firstInHand.WaitFor());
  for (std::uint64_t i = 0; i < kBacklog; ++i) sender.Send(flooded.Port(), std::to_string(i));
  sender.Send(quiet.Port(), "quiet");
  release.Set();
  // An ordinary user's receive buffer (stock rmem_max) holds only about 500 of
  // the backlog; the rest is dropped by the system and counted, not delivered.
  auto deliveredFrom = [&](const TIdSocketHandle& binding) {
    const auto got = log.Snapshot();
    return static_cast<std::uint64_t>(std::count_if(
        got.begin(), got.end(), [&](const Delivery& d) { return d.binding == &binding; }));
  };
  ASSERT_TRUE(WaitUntil([&] {
    return deliveredFrom(quiet) == 1 &&
           deliveredFrom(flooded) + flooded.Losses().Total() == kBacklog + 1;
  })) << deliveredFrom(flooded)
      << " delivered, " << flooded.Losses().Total() << " lost";
  server.SetActive(false);
  const auto got = log.Snapshot();
  // The backlog must outlast one pass, or the order below shows nothing.
  ASSERT_GT(deliveredFrom(flooded), 1 + TUdpBatchSource::kBatchesPerPass * TDatagramBatch::kSlots);
  std::size_t quietAt = 0;
  while (quietAt < got.size() && got[quietAt].binding != &quiet) ++quietAt;
  ASSERT_LT(quietAt, got.size());
  // After the first datagram, at most one pass's share of the backlog.
  EXPECT_LE(quietAt, 1 + TUdpBatchSource::kBatchesPerPass * TDatagramBatch::kSlots);
}

}  // namespace
