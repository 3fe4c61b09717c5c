// From the socket to the hand-off queue the listener thread allocates nothing
// per datagram once warmed up; the binary's replaced operator new counts the
// allocations made on the listener thread, and fails one on demand.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

#include "IdSysLogServer.h"
#include "PendingRows.h"
#include "RowProducer.h"
#include "RowRing.h"
#include "ThreadAllocationCounter.h"
#include "UdpTestSupport.h"

namespace {

constexpr std::uint32_t kMaxMsg = 1000;
// Well within the default socket receive buffer of an ordinary user.
constexpr std::size_t kBurst = 64;

// Daemons, network devices, malformed and over-long datagrams, both formats;
// `n` varies them.
std::string Datagram(std::uint64_t n) {
  const std::string id = std::to_string(n);
  switch (n % 10) {
    case 0:
      return "<38>Mar  3 14:22:01 web01 sshd[2231]: Accepted publickey for deploy " + id;
    case 1:
      return "<187>Jun  9 08:12:44 sw-access-03 %LINK-3-UPDOWN: Interface Gi1/0/" + id;
    case 2:
      return "<134>Dec 31 23:59:59 fw-edge-1 filterlog: 5,,,1000000103,igb0,block," + id;
    case 3:
      return "no syslog framing at all " + id;
    case 4:
      return "<1a>Feb 30 10:00:00 h\xe4st app: broken " + id;
    case 5:
      return "<14>Mar  3 14:22:01 app01 java[4242]: " + std::string(1500 + n % 7, 'x');
    case 6:
      return "";
    case 8:
      return "<13>1 2026-12-16T08:15:53.794050+01:00 vm root - - [timeQuality tzKnown=\"1\"] " + id;
    case 9:
      return "<165>1 2003-10-11T22:14:15.003Z " + std::string(n % 40 + 1, 'h') +
             " evntslog 12 ID47 [exampleSDID@32473 iut=\"3\"] \xEF\xBB\xBF" + id;
    default:
      return "<13>Oct 11 22:14:15 " + std::string(n % 40, 'h') + " su[" + id + "]: x";
  }
}

// The receiver on 127.0.0.1 with the listener's end of the hand-off in its
// OnSyslog and OnSyslogBatchEnd, and the main thread's end as the window
// drains it.
class ListenerAllocationTest : public ::testing::Test {
 protected:
  ListenerAllocationTest() {
    server.SetThreadedEvent(true);
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(0);
    server.SetOnSyslog([this](TComponent*, TIdSysLogMessage& message, TIdSocketHandle&) {
      CountAllocationsOnThisThread();
      producer.Add(message);
      ++gathered;
    });
    server.SetOnSyslogBatchEnd([this](TComponent*) {
      producer.BatchEnd();
      const std::lock_guard lock(mutex);
      handled += gathered;
      gathered = 0;
      changed.notify_all();
    });
    server.SetActive(true);
  }
  ~ListenerAllocationTest() override { server.SetActive(false); }

  // Sends `count` datagrams in bursts, each awaited and drained before the next.
  void SendAndDrain(std::uint64_t count) {
    for (std::uint64_t sent = 0; sent < count;) {
      for (std::size_t i = 0; i < kBurst && sent < count; ++i, ++sent) {
        sender.Send(server.Bindings().Items(0).Port(), Datagram(next++));
      }
      ASSERT_TRUE(WaitForHandled(next)) << "lost datagrams before " << next;
      Drain();
    }
  }

  bool WaitForHandled(std::uint64_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return handled >= count; });
  }

  void Drain() {
    pending.Take(taken);
    received += taken.Rows.size() + taken.Dropped;
    const std::size_t leaving = list.size() + taken.Rows.size();
    list.PopFront(leaving > kMaxMsg ? leaving - kMaxMsg : 0);
    for (std::size_t i = 0; i < taken.Rows.size(); ++i) list.PushBack() = taken.Rows[i];
  }

  TPendingRows pending{kMaxMsg};
  TRowProducer producer{pending};
  TPendingRows::Taken taken;
  TRowRing list;
  std::uint64_t received = 0;
  std::uint64_t next = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t handled = 0;   // rows flushed
  std::uint64_t gathered = 0;  // listener thread only
  UdpSender sender;
  TIdSyslogServer server{nullptr};
};

TEST_F(ListenerAllocationTest, AfterWarmUpTheListenerAllocatesNothingPerDatagram) {
  SendAndDrain(10000);
  const std::uint64_t warmUp = CountedAllocations();
  EXPECT_GT(warmUp, 0u);  // the counter sees the listener's allocations
  SendAndDrain(100000);
  EXPECT_EQ(CountedAllocations() - warmUp, 0u);
  EXPECT_EQ(received, next);
  EXPECT_EQ(list.size(), kMaxMsg);
}

}  // namespace
