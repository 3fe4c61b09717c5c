// A binary of its own, so no other test runs with the replaced operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "IdUDPServer.h"
#include "ThreadAllocationCounter.h"
#include "UdpTestSupport.h"
#include "WaitUntil.h"

namespace {

TEST(ListenerAllocationTest, ReceivingAllocatesNothingOnceWarmedUp) {
  std::atomic<std::uint64_t> delivered{0};
  TIdUDPServer server(nullptr);
  server.SetThreadedEvent(true);
  TIdSocketHandle& local = server.Bindings().Add();
  local.SetIP("127.0.0.1");
  local.SetPort(0);  // any free port: an ordinary user cannot bind the default
  server.SetOnUDPRead([&](TComponent*, TStream&, TIdSocketHandle&) {
    CountAllocationsOnThisThread();
    delivered.fetch_add(1, std::memory_order_release);
  });
  server.SetActive(true);
  UdpSender sender;
  // Small rounds, so that even the system's default receive buffer holds one.
  auto sendRounds = [&](int datagrams) {
    const std::string bytes = "<134>Oct 11 22:14:15 host app[1]: steady";
    for (int sent = 0; sent < datagrams; sent += 100) {
      const std::uint64_t target = delivered.load(std::memory_order_acquire) + 100;
      for (int i = 0; i < 100; ++i) sender.Send(local.Port(), bytes);
      ASSERT_TRUE(WaitUntil([&] { return delivered.load() >= target; }));
    }
  };
  sendRounds(10'000);
  const std::uint64_t warm = CountedAllocations();
  sendRounds(100'000);
  EXPECT_EQ(CountedAllocations() - warm, 0u);
  EXPECT_EQ(local.Losses().Total(), 0u);
  server.SetActive(false);
}

}  // namespace
