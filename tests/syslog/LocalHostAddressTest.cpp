#include "LocalHostAddress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "BlockingResolver.h"
#include "IdSysLogMessage.h"

namespace {

// Polls, because the background lookup reports to nobody.
bool EventuallyKnown(const std::string& address) {
  for (int i = 0; i < 1000; ++i) {
    if (LocalHostAddress() == address) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class BackgroundLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLocalHostAddress([resolver = resolver] { return resolver->Answer(); });
  }
  void TearDown() override {
    resolver->Release();
    ResetLocalHostAddress();
  }
  std::shared_ptr<BlockingResolver> resolver = std::make_shared<BlockingResolver>("10.4.5.6");
};

}  // namespace

TEST_F(BackgroundLookupTest, MessagesMadeWhileTheLookupHangsGetAnEmptyDefaultAtOnce) {
  StartLocalHostAddressLookup();
  StartLocalHostAddressLookup();  // a second start neither waits nor looks up again
  EXPECT_EQ(TIdSysLogMessage(nullptr).Hostname(), "");
  EXPECT_FALSE(resolver->Returned());
  resolver->Release();
  EXPECT_TRUE(EventuallyKnown("10.4.5.6"));
  EXPECT_EQ(TIdSysLogMessage(nullptr).Hostname(), "10.4.5.6");
}

TEST_F(BackgroundLookupTest, AnswerOfALookupStartedBeforeAResetIsDropped) {
  // The lookup thread holds the only copy of its resolver once the reset has
  // replaced it, and lets it go after it has offered the answer.
  auto inUse = std::make_shared<int>(0);
  const std::weak_ptr<int> lookupRunning = inUse;
  ResetLocalHostAddress([resolver = resolver, inUse] { return resolver->Answer(); });
  inUse.reset();
  StartLocalHostAddressLookup();
  ResetLocalHostAddress([] { return std::string("10.7.7.7"); });
  resolver->Release();
  EXPECT_EQ(LocalHostAddress(), "10.7.7.7");
  for (int i = 0; i < 1000 && !lookupRunning.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(lookupRunning.expired()) << "the stale lookup never returned";
  EXPECT_EQ(LocalHostAddress(), "10.7.7.7");
}

// The lookup thread is never waited for: a resolver that never answers
// does not hold up the end of the process.
TEST(BackgroundLookupDeathTest, HangingLookupDoesNotHoldUpExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ResetLocalHostAddress([] {
          for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
          return std::string();
        });
        StartLocalHostAddressLookup();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
