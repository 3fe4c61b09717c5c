// A binary of its own, so no other test runs with the replaced operator new.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <string>

#include "IdSysLogServer.h"
#include "StreamTestSupport.h"
#include "TcpFrames.h"
#include "ThreadAllocationCounter.h"
#include "WaitUntil.h"

namespace {

TEST(TcpAllocationTest, ReadingFramesAllocatesNothingOnceWarmedUp) {
  std::atomic<std::uint64_t> delivered{0};
  TIdSyslogServer server(nullptr);
  server.SetThreadedEvent(true);
  server.SetReceiveTcp(true);
  TIdSocketHandle& local = server.Bindings().Add();
  local.SetIP("127.0.0.1");
  local.SetPort(FreeDualPort());
  // Counting is asked for inside the handler because it applies to the calling thread, here the
  // one that delivers the frames.
  server.SetOnSyslog([&](TComponent*, TIdSysLogMessage&, TIdSocketHandle&) {
    CountAllocationsOnThisThread();
    delivered.fetch_add(1, std::memory_order_release);
  });
  server.SetActive(true);
  ASSERT_EQ(server.TcpFailure(), "");
  TcpClient client(AF_INET, local.Port());
  // Both framings, frames cut across reads.
  std::string round;
  for (int i = 0; i < 50; ++i) {
    round += "<134>Oct 11 22:14:15 host app[1]: steady " + std::to_string(i) + "\n";
    const std::string counted = "<13>1 2026-12-16T08:15:53Z vm app - - - counted";
    round += Framed(counted, Framing::OctetCounted);
  }
  // A round holds 50 frames of each framing, hence the 100 added to the target. Waiting for them
  // before the next round keeps at most one round under way.
  auto sendRounds = [&](int rounds) {
    for (int sent = 0; sent < rounds; ++sent) {
      const std::uint64_t target = delivered.load(std::memory_order_acquire) + 100;
      ASSERT_TRUE(client.Send(round));
      ASSERT_TRUE(WaitUntil([&] { return delivered.load() >= target; }));
    }
  };
  // These 10,000 frames let buffers grow to their lasting size. Allocations made up to here are
  // subtracted, so only those of the next 100,000 frames count.
  sendRounds(100);
  const std::uint64_t warm = CountedAllocations();
  sendRounds(1000);
  EXPECT_EQ(CountedAllocations() - warm, 0u);
  EXPECT_EQ(server.TcpCounts().Lost(), 0u);
  server.SetActive(false);
}

}  // namespace
