// The listener's loop with sources of the test's own: no socket, an eventfd
// stands for each source's descriptor.
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "Delivery.h"
#include "Epoll.h"
#include "IdSocketHandle.h"
#include "IdUDPListenerThread.h"
#include "ReceptionSource.h"
#include "StopRequest.h"
#include "WaitUntil.h"

namespace {

// A source that holds what Arrive gave it and hands over at most `perTurn` of
// it in a turn, as its name, then ends the delivery; it stays ready while it
// holds more. What a stop keeps from being handed over in a turn it counts
// as discarded. While told to hold back, it is not watched and asks to be
// asked again within 5 ms.
class FakeSource : public TReceptionSource {
 public:
  FakeSource(std::string name, std::size_t perTurn)
      : name_(std::move(name)), perTurn_(perTurn), ready_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~FakeSource() override { close(ready_); }

  // Any thread.
  void Arrive(std::size_t count) {
    waiting_ += count;
    Signal();
  }
  void SetHoldingBack(bool value) { holdingBack_ = value; }
  std::uint64_t HoldBackCalls() const { return holdBackCalls_; }
  std::uint64_t SystemCounts() const { return systemCounts_; }
  std::uint64_t Discarded() const { return discarded_; }

  std::size_t MostWatched() const override { return 1; }
  void Watch(TEpoll& loop, std::uint64_t firstTag) override {
    loop_ = &loop;
    tag_ = firstTag;
    loop.Add(ready_, tag_);
  }
  int HoldBack(int timeoutMs) override {
    ++holdBackCalls_;
    if (holdingBack_ != heldBack_) {
      heldBack_ = holdingBack_;
      if (heldBack_) {
        loop_->Remove(ready_);
      } else {
        loop_->Add(ready_, tag_);
      }
    }
    return heldBack_ ? std::min(timeoutMs, 5) : timeoutMs;
  }
  void MarkReady(std::uint64_t) override { marked_ = true; }
  void TakeSystemCounts() noexcept override { ++systemCounts_; }
  void Serve(TDelivery& delivery, const TStopRequest& stop) override {
    if (!marked_) return;
    marked_ = false;
    eventfd_t ignored = 0;
    eventfd_read(ready_, &ignored);  // cleared first, so that an Arrive meanwhile signals anew
    const std::size_t turn = std::min<std::size_t>(waiting_, perTurn_);
    std::size_t handed = 0;
    while (handed < turn && !stop.Requested()) {
      delivery.Deliver(name_.data(), name_.size(), binding_);
      ++handed;
    }
    discarded_ += turn - handed;
    waiting_ -= turn;
    if (handed > 0) delivery.DeliverBatchEnd();
    if (waiting_ > 0) Signal();
  }

 private:
  void Signal() { eventfd_write(ready_, 1); }

  std::string name_;
  std::size_t perTurn_;
  int ready_;
  TIdSocketHandle binding_;
  TEpoll* loop_ = nullptr;
  std::uint64_t tag_ = 0;
  bool marked_ = false;
  bool heldBack_ = false;
  std::atomic<std::size_t> waiting_{0};
  std::atomic<bool> holdingBack_{false};
  std::atomic<std::uint64_t> holdBackCalls_{0};
  std::atomic<std::uint64_t> systemCounts_{0};
  std::atomic<std::uint64_t> discarded_{0};
};

// What was handed over, in order: each datagram's bytes, "|" for each end of
// a delivery. `afterEach` runs after every datagram, on the listener thread.
class RecordingDelivery : public TDelivery {
 public:
  void Deliver(const char* data, std::size_t size, TIdSocketHandle&) override {
    Add(std::string(data, size));
    ++delivered_;
    if (afterEach) afterEach(delivered_);
  }
  void DeliverBatchEnd() override { Add("|"); }

  std::string Sequence() {
    std::lock_guard lock(mutex_);
    return sequence_;
  }
  std::size_t Delivered() const { return delivered_; }

  std::function<void(std::size_t delivered)> afterEach;

 private:
  void Add(const std::string& entry) {
    std::lock_guard lock(mutex_);
    sequence_ += entry;
  }

  std::mutex mutex_;
  std::string sequence_;
  std::atomic<std::size_t> delivered_{0};
};

// The longest wait made long, so that only the sources can shorten it.
class ListenerLoopTest : public ::testing::Test {
 protected:
  ListenerLoopTest() { TIdUDPListenerThread::SetWaitTimeoutMs(60'000); }
  ~ListenerLoopTest() override {
    TIdUDPListenerThread::SetWaitTimeoutMs(TIdUDPListenerThread::kWaitTimeoutMs);
  }

  RecordingDelivery delivery;
};

// Two sources with a backlog each, and one with nothing: every pass gives
// each its turn in their order, one turn's share each, rather than
// draining one before the other.
TEST_F(ListenerLoopTest, EveryReadySourceGetsOneBoundedTurnInEveryPass) {
  FakeSource a("a", 3);
  FakeSource idle("i", 3);
  FakeSource b("b", 3);
  a.Arrive(7);
  b.Arrive(9);
  TIdUDPListenerThread listener({&a, &idle, &b}, delivery);
  listener.Start();
  ASSERT_TRUE(WaitUntil([&] { return delivery.Delivered() == 16; })) << delivery.Sequence();
  listener.RequestStop();
  listener.WaitFor();
  EXPECT_EQ(delivery.Sequence(), "aaa|bbb|aaa|bbb|a|bbb|");
}

// A source that holds back is not served although its descriptor is ready,
// the others are, and it is asked again as soon as it asked for, not after
// the longest wait; once it lets go it is served at once.
TEST_F(ListenerLoopTest, ASourceThatHoldsBackWaitsWhileTheOthersAreServed) {
  FakeSource held("h", 10);
  FakeSource other("o", 10);
  held.SetHoldingBack(true);
  held.Arrive(1);
  TIdUDPListenerThread listener({&held, &other}, delivery);
  listener.Start();
  ASSERT_TRUE(WaitUntil([&] { return held.HoldBackCalls() >= 20; })) << held.HoldBackCalls();
  other.Arrive(1);
  ASSERT_TRUE(WaitUntil([&] { return delivery.Delivered() == 1; }));
  held.SetHoldingBack(false);
  ASSERT_TRUE(WaitUntil([&] { return delivery.Delivered() == 2; }));
  listener.RequestStop();
  listener.WaitFor();
  EXPECT_EQ(delivery.Sequence(), "o|h|");
}

// A stop requested while a source hands over, as switching off does: the
// source stops between two datagrams and counts the rest of its turn as
// discarded, the delivery still ends, no later source gets its turn, and
// the loop ends by itself, taking the system's counts once more.
TEST_F(ListenerLoopTest, AStopInATurnEndsItWithTheRestCountedAndServesNoOtherSource) {
  FakeSource first("a", 10);
  FakeSource later("b", 10);
  first.Arrive(10);
  later.Arrive(10);
  TIdUDPListenerThread listener({&first, &later}, delivery);
  delivery.afterEach = [&listener](std::size_t delivered) {
    if (delivered == 4) listener.RequestStop();
  };
  listener.Start();
  listener.WaitFor();
  EXPECT_TRUE(listener.Ended());
  EXPECT_EQ(delivery.Sequence(), "aaaa|");
  EXPECT_EQ(first.Discarded(), 6u);
  EXPECT_EQ(later.Discarded(), 0u);
  // After the one wait, and as the loop ended.
  EXPECT_EQ(first.SystemCounts(), 2u);
  EXPECT_EQ(later.SystemCounts(), 2u);
}

}  // namespace
