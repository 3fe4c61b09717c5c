// The window's whole way from the socket to the list, under light traffic: a
// paced sender lets the queue run empty between datagrams, so every datagram
// wakes the main thread. Neither that wake-up nor anything else allocates on
// the listener thread once warmed up; the binary's replaced operator new
// counts what it allocates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ThreadAllocationCounter.h"
#include "UdpTestSupport.h"
#include "WaitFor.h"

namespace {

TEST(ListHandOffAllocationTest, APacedSenderWakesTheWindowWithoutAllocating) {
  TMessageList list;
  TIdSyslogServer server(nullptr);
  server.SetThreadedEvent(true);
  TIdSocketHandle& local = server.Bindings().Add();
  local.SetIP("127.0.0.1");
  local.SetPort(0);  // any free port: an ordinary user cannot bind the default
  server.SetOnSyslog([&](TComponent*, TIdSysLogMessage& message, TIdSocketHandle&) {
    CountAllocationsOnThisThread();
    list.AddToBatch(message);
  });
  server.SetOnSyslogBatchEnd([&](TComponent*) { list.BatchEnd(); });
  server.SetActive(true);
  UdpSender sender;
  // One datagram at a time, each awaited in the list before the next goes.
  auto sendPaced = [&](int datagrams) {
    for (int i = 0; i < datagrams; ++i) {
      const std::uint32_t target = list.MsgCount() + 1;
      sender.Send(local.Port(), "<134>Oct 11 22:14:15 host app[1]: paced " + std::to_string(i));
      ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == target; })) << "datagram " << i;
    }
  };
  sendPaced(20);
  const std::uint64_t warm = CountedAllocations();
  EXPECT_GT(warm, 0u);  // the counter sees the listener's allocations
  sendPaced(100);
  EXPECT_EQ(CountedAllocations() - warm, 0u);
  EXPECT_EQ(local.Losses().Total(), 0u);
  server.SetActive(false);
}

}  // namespace
