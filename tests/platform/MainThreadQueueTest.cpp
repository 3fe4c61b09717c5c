/*
 * Exercises the queue through which worker threads have work run on the main thread, here the
 * test's own. A worker blocks in RunAndWait until the main thread serves its piece through
 * ServePending or ServeUntil, and an exception from the work comes back to it. The queue is one
 * instance shared by all tests, so each test has to leave it empty and without a wake-up.
 */
#include "MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Set on one thread, awaited with a bound on another.
class Flag {
 public:
  void Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The condition also covers a Set that came before the wait began.
    return changed_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// Hands work over from a worker thread; the test's thread is the main thread.
class MainThreadQueueTest : public ::testing::Test {
 protected:
  // Destroying a thread that is still joinable ends the program, so the worker is joined even when
  // an ASSERT left the test early. The wake-up is cleared because it refers to the test's local
  // variables, while the queue lives on.
  ~MainThreadQueueTest() override {
    if (worker.joinable()) worker.join();
    queue.SetWakeUp({});
  }

  // Starts a worker that hands `work` over and records how that ended.
  void HandOver(std::function<void()> work) {
    worker = std::thread([this, work = std::move(work)] {
      try {
        queue.RunAndWait(work);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      // Set before Notify, so that ServeUntil finds it true when it looks at its condition again.
      // The failure text is written earlier still, and tests read it after joining.
      returned = true;
      queue.Notify();
    });
  }

  bool ServeUntilReturned() {
    // The bound turns a lost wake-up into a failed test instead of a hang.
    return queue.ServeUntil([this] { return returned.load(); }, 10s);
  }

  MainThreadQueue& queue = MainThreadQueue::Instance();
  std::thread worker;
  std::atomic<bool> returned{false};
  std::string failure;  // worker thread until joined
};

TEST_F(MainThreadQueueTest, WorkRunsOnTheMainThreadBeforeTheWorkerGoesOn) {
  std::thread::id ranOn;
  HandOver([&] { ranOn = std::this_thread::get_id(); });
  ASSERT_TRUE(ServeUntilReturned());
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(MainThreadQueue::IsMainThread());
}

TEST_F(MainThreadQueueTest, AnExceptionComesBackToTheWorker) {
  HandOver([] { throw std::runtime_error("refused"); });
  ASSERT_TRUE(ServeUntilReturned());
  worker.join();
  EXPECT_EQ(failure, "refused");
}

TEST_F(MainThreadQueueTest, WakeUpAnnouncesWorkThatServePendingThenRuns) {
  Flag wokenUp;
  std::atomic<int> wakeUps{0};
  queue.SetWakeUp([&] {
    ++wakeUps;
    wokenUp.Set();
  });
  int runs = 0;
  HandOver([&] { ++runs; });
  ASSERT_TRUE(wokenUp.WaitFor(10s));
  EXPECT_EQ(runs, 0);  // nothing runs until the main thread serves
  // The result is the number of pieces run; running this one also releases the worker, so the join
  // below can return.
  EXPECT_EQ(queue.ServePending(), 1u);
  worker.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(wakeUps, 1);
}

TEST_F(MainThreadQueueTest, SettingAWakeUpWhileWorkIsPendingWakesAtOnce) {
  Flag wokenUp;
  queue.SetWakeUp([&] { wokenUp.Set(); });
  HandOver([] {});
  // Once the first wake-up has come, the work is known to be pending, and nobody has served it
  // yet.
  ASSERT_TRUE(wokenUp.WaitFor(10s));
  bool wokenAgain = false;
  queue.SetWakeUp([&] { wokenAgain = true; });
  // A plain bool is enough: the new wake-up is called on this thread, before SetWakeUp returns.
  EXPECT_TRUE(wokenAgain);
  EXPECT_EQ(queue.ServePending(), 1u);
}

TEST_F(MainThreadQueueTest, OnTheMainThreadWorkRunsAtOnce) {
  bool ran = false;
  // Queueing here would wait for the very thread that is waiting, so the work runs directly and
  // its exception goes straight to the caller.
  queue.RunAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_THROW(queue.RunAndWait([] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(queue.ServePending(), 0u);
}

TEST_F(MainThreadQueueTest, ServeUntilGivesUpAfterItsTimeout) {
  EXPECT_FALSE(queue.ServeUntil([] { return false; }, 20ms));
}

TEST_F(MainThreadQueueTest, WorkOfSeveralProducersRunsOnTheMainThreadInEachOnesOrder) {
  constexpr int kProducers = 4;
  constexpr int kPieces = 50;
  std::vector<std::pair<int, int>> ran;  // main thread only
  std::atomic<int> finished{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int piece = 0; piece < kPieces; ++piece) {
        queue.RunAndWait([&, p, piece] {
          EXPECT_TRUE(MainThreadQueue::IsMainThread());
          // The vector needs no lock, since every piece runs on the main thread, one after
          // another.
          ran.emplace_back(p, piece);
        });
      }
      ++finished;
      queue.Notify();
    });
  }
  const bool served = queue.ServeUntil([&] { return finished == kProducers; }, 30s);
  // Joined before the assertion, which could otherwise return and destroy running threads.
  for (std::thread& producer : producers) producer.join();
  ASSERT_TRUE(served);
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kProducers * kPieces));
  std::vector<int> next(kProducers, 0);
  // Producers may interleave freely, but each one's pieces must come as 0, 1, 2 up to 49; next
  // holds the number due from each producer.
  for (const auto& [p, piece] : ran) EXPECT_EQ(piece, next[static_cast<std::size_t>(p)]++);
}

// As switching reception off does: the main thread waits for a thread that
// hands work over again and again, and serves it meanwhile, wake-up set or not.
TEST_F(MainThreadQueueTest, WaitingForAProducerServesAllItHandsOverUntilItEnds) {
  std::atomic<int> wakeUps{0};
  queue.SetWakeUp([&] { ++wakeUps; });
  int runs = 0;  // main thread only
  worker = std::thread([&] {
    for (int i = 0; i < 100; ++i) queue.RunAndWait([&] { ++runs; });
    returned = true;
    queue.Notify();
  });
  ASSERT_TRUE(ServeUntilReturned());
  worker.join();
  EXPECT_EQ(runs, 100);
  // Only a lower bound: how often the wake-up is called while the main thread is already serving
  // is left open.
  EXPECT_GE(wakeUps, 1);
  EXPECT_EQ(queue.ServePending(), 0u);
}

}  // namespace
