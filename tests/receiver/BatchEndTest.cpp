#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "IdUDPServer.h"
#include "MainThreadQueue.h"
#include "UdpTestSupport.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Records the end of every delivery in the log of the datagrams, as an entry
// without a binding.
class RecordingServer : public TIdUDPServer {
 public:
  explicit RecordingServer(DeliveryLog& log) : TIdUDPServer(nullptr), log_(log) {}
  // The listener calls the override, so it must end while it exists.
  ~RecordingServer() override { SetActive(false); }

 protected:
  void HandleBatchEnd() override {
    Delivery end;
    end.thread = std::this_thread::get_id();
    log_.Add(end);
  }

 private:
  DeliveryLog& log_;
};

bool IsEnd(const Delivery& entry) { return entry.binding == nullptr; }

std::vector<std::string> Sequence(const std::vector<Delivery>& entries) {
  std::vector<std::string> sequence;
  for (const Delivery& entry : entries) sequence.push_back(IsEnd(entry) ? "|" : entry.bytes);
  return sequence;
}

// A server on 127.0.0.1 whose handler holds the datagrams "first" and "hold"
// until the test lets each go, so that what follows queues up.
class BatchEndTest : public ::testing::Test {
 protected:
  BatchEndTest() {
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(0);
    server.SetOnUDPRead([this](TComponent*, TStream& data, TIdSocketHandle& binding) {
      Delivery delivery = Record(data, binding);
      const std::string bytes = delivery.bytes;
      log.Add(std::move(delivery));
      if (bytes == "first") Hold(firstInHand, releaseFirst);
      if (bytes == "hold") Hold(holdInHand, releaseHold);
    });
  }
  // A failed test must not leave the listener waiting in its handler.
  ~BatchEndTest() override {
    releaseFirst.Set();
    releaseHold.Set();
  }

  static void Hold(Signal& inHand, Signal& release) {
    inHand.Set();
    release.WaitFor();
  }
  int Port() { return server.Bindings().Items(0).Port(); }
  // Starts with "first" in the handler, so that `datagrams` queue up behind it.
  void QueueBehindFirst(const std::vector<std::string>& datagrams) {
    server.SetThreadedEvent(true);
    server.SetActive(true);
    sender.Send(Port(), "first");
    ASSERT_TRUE(firstInHand.WaitFor());
    for (const std::string& bytes : datagrams) sender.Send(Port(), bytes);
  }

  Signal firstInHand, releaseFirst, holdInHand, releaseHold;
  DeliveryLog log;
  UdpSender sender;
  RecordingServer server{log};
};

TEST_F(BatchEndTest, EachBatchEndsAfterItsDatagramsOnTheirThread) {
  std::vector<std::string> queued;
  for (int i = 0; i < 150; ++i) queued.push_back(std::to_string(i));
  QueueBehindFirst(queued);
  releaseFirst.Set();
  ASSERT_TRUE(WaitUntil([&] {
    const auto got = log.Snapshot();
    return got.size() > queued.size() && IsEnd(got.back()) && got[got.size() - 2].bytes == "149";
  }));
  server.SetActive(false);
  const auto got = log.Snapshot();
  std::vector<std::string> datagrams;
  std::size_t inBatch = 0;
  for (const Delivery& entry : got) {
    EXPECT_EQ(entry.thread, got[0].thread);
    if (IsEnd(entry)) {
      EXPECT_GT(inBatch, 0u) << "an empty batch";
      inBatch = 0;
      continue;
    }
    EXPECT_LE(++inBatch, 64u);
    datagrams.push_back(entry.bytes);
  }
  EXPECT_EQ(inBatch, 0u) << "datagrams after the last end";
  queued.insert(queued.begin(), "first");
  EXPECT_EQ(datagrams, queued);
  EXPECT_TRUE(IsEnd(got[1])) << "\"first\" came alone";
  EXPECT_NE(got[0].thread, std::this_thread::get_id());
}

TEST_F(BatchEndTest, ABatchCutShortBySwitchingOffStillEnds) {
  QueueBehindFirst({"a", "hold", "c", "d"});
  releaseFirst.Set();
  ASSERT_TRUE(holdInHand.WaitFor());
  auto off = std::async(std::launch::async, [this] { server.SetActive(false); });
  // The socket is shut down only after the stop was requested.
  ASSERT_TRUE(WaitUntil([this] { return !server.Bindings().Items(0).SocketOpen(); }));
  releaseHold.Set();
  ASSERT_EQ(off.wait_for(10s), std::future_status::ready);
  const std::vector<std::string> expected{"first", "|", "a", "hold", "|"};
  EXPECT_EQ(Sequence(log.Snapshot()), expected);
}

TEST_F(BatchEndTest, ThreadedEventFalseEndsOnTheMainThreadAfterTheHandlers) {
  server.SetThreadedEvent(false);
  server.SetActive(true);
  for (const char* bytes : {"1", "2", "3"}) sender.Send(Port(), bytes);
  EXPECT_TRUE(MainThreadQueue::Instance().ServeUntil(
      [&] {
        const auto got = log.Snapshot();
        return !got.empty() && IsEnd(got.back()) && got[got.size() - 2].bytes == "3";
      },
      10s));
  server.SetActive(false);
  const auto got = log.Snapshot();
  for (const Delivery& entry : got) EXPECT_EQ(entry.thread, std::this_thread::get_id());
  ASSERT_GE(got.size(), 4u);
  EXPECT_FALSE(IsEnd(got[0]));
}

}  // namespace
