/*
 * Exercises the UDP server over real loopback sockets: activation and its failures, delivery,
 * threads and shutdown. Activation binds every binding and starts a listener, which hands each
 * datagram to OnUDPRead, either on its own thread or through MainThreadQueue on the main one. The
 * fixture's handler copies deliveries into a log that the test thread waits on. An activation that
 * fails must leave the server inactive, with its sockets closed and ready for another try, which
 * HeldPort checks by taking the ports itself.
 */
#include "IdUDPServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Exception.h"
#include "HeldPort.h"
#include "IdExceptions.h"
#include "IdUDPListenerThread.h"
#include "MainThreadQueue.h"
#include "UdpTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Lengthens the listener's wait for one test.
class LongListenerWait {
 public:
  // The time-out is static and so shared by all listeners; the destructor restores it even when a
  // failed assertion leaves the test early.
  LongListenerWait() { TIdUDPListenerThread::SetWaitTimeoutMs(60'000); }
  ~LongListenerWait() {
    TIdUDPListenerThread::SetWaitTimeoutMs(TIdUDPListenerThread::kWaitTimeoutMs);
  }
  // A copy would restore the normal time-out as soon as it was destroyed, in the middle of the
  // test.
  LongListenerWait(const LongListenerWait&) = delete;
  LongListenerWait& operator=(const LongListenerWait&) = delete;
};

// A server with one binding on 127.0.0.1, on a port that the system chooses,
// whose OnUDPRead records every datagram.
class UdpServerTest : public ::testing::Test {
 protected:
  UdpServerTest() {
    server.SetThreadedEvent(true);
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(0);
    server.SetOnUDPRead([this](TComponent* origin, TStream& data, TIdSocketHandle& binding) {
      EXPECT_EQ(origin, &server);
      log.Add(Record(data, binding));
    });
  }
  // The queue outlives the test, while a wake-up set by a test refers to that test's locals.
  ~UdpServerTest() override { MainThreadQueue::Instance().SetWakeUp({}); }

  TIdSocketHandle& Binding() { return server.Bindings().Items(0); }
  // After activation this is the port that the system chose, and it keeps that number once the
  // socket is closed.
  int Port() { return Binding().Port(); }

  // Declared before the server, so the server's listener ends before they go.
  DeliveryLog log;
  UdpSender sender;
  TIdUDPServer server{nullptr};
};

TEST_F(UdpServerTest, DatagramsUpToBufferSizeArriveWholeLongerOnesNotAtAll) {
  server.SetActive(true);
  const std::string full(8192, 'x');
  const std::string tooLong = full + "y";
  for (const std::string* bytes : {&full, &tooLong}) sender.Send(Port(), *bytes);
  sender.Send(Port(), "");
  // Marks the end of the sequence: when it has arrived, the oversized datagram sent before it has
  // been dealt with, so three deliveries out of four sends is final.
  sender.Send(Port(), "last");
  ASSERT_TRUE(log.WaitForCount(3));
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].bytes, full);
  EXPECT_EQ(got[1].bytes, "");
  EXPECT_EQ(got[2].bytes, "last");
  for (const Delivery& delivery : got) EXPECT_EQ(delivery.position, 0);
}

TEST_F(UdpServerTest, SmallerBufferSizeDropsWhatExceedsIt) {
  server.SetBufferSize(4);
  server.SetActive(true);
  // With room for 4 bytes, the datagrams of 5 and 9 are dropped whole, not cut to "1234"; the one
  // of exactly 4 still fits.
  for (const char* bytes : {"12345", "1234", "123456789", "ok"}) sender.Send(Port(), bytes);
  ASSERT_TRUE(log.WaitForCount(2));
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, "1234");
  EXPECT_EQ(got[1].bytes, "ok");
}

TEST_F(UdpServerTest, EmptyBindingsGetOneBindingOnAllAddresses) {
  server.Bindings().Clear();
  // The binding that activation adds takes the default port, so 0 here lets the system choose one.
  server.SetDefaultPort(0);
  server.SetActive(true);
  ASSERT_EQ(server.Bindings().Count(), 1u);
  EXPECT_EQ(Binding().IP(), "0.0.0.0");
  EXPECT_NE(Port(), 0);
  EXPECT_EQ(server.ReceivingBinding(), &Binding());
  sender.Send(Port(), "hello");
  EXPECT_TRUE(log.WaitForCount(1));
}

TEST_F(UdpServerTest, PortZeroAndItsMultiplesBindAPortTheSystemChooses) {
  // A port number has 16 bits, and both 65536 and -65536 leave 0 in the low 16, which asks the
  // system for a free port. The port is set anew in each round because binding replaced it with
  // the chosen number.
  for (int port : {0, 65536, -65536}) {
    SCOPED_TRACE(port);
    Binding().SetPort(port);
    server.SetActive(true);
    EXPECT_GT(Port(), 0);
    EXPECT_LT(Port(), 65536);
    EXPECT_EQ(Binding().IP(), "127.0.0.1");
    server.SetActive(false);
  }
}

TEST_F(UdpServerTest, PortInUseRaisesItsTextAndLaterActivationSucceeds) {
  // Held through a pointer so that the port can be released halfway, for the second activation on
  // the same number.
  auto holder = std::make_unique<HeldPort>(PortToHold{.loopback = true});
  ASSERT_TRUE(holder->Bound());
  Binding().SetPort(holder->Port());
  try {
    server.SetActive(true);
    FAIL() << "activation succeeded on a port in use";
  } catch (const EIdCouldNotBindSocket& e) {
    EXPECT_EQ(e.Message(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.ReceivingBinding(), nullptr);
  EXPECT_FALSE(Binding().SocketOpen());

  holder.reset();
  server.SetActive(true);
  EXPECT_TRUE(server.Active());
  sender.Send(Port(), "after");
  EXPECT_TRUE(log.WaitForCount(1));
}

TEST_F(UdpServerTest, FailedActivationLeavesNoPortTaken) {
  HeldPort taken({.loopback = true});
  TIdSocketHandle& second = server.Bindings().Add();
  second.SetIP("127.0.0.1");
  second.SetPort(taken.Port());
  EXPECT_THROW(server.SetActive(true), EIdCouldNotBindSocket);
  // The first binding was already bound when the second failed. Its number is still readable after
  // the socket was closed, so the probe below can check that the port was given back.
  const int firstPort = Port();
  ASSERT_NE(firstPort, 0);
  EXPECT_FALSE(Binding().SocketOpen());
  EXPECT_TRUE(HeldPort({.port = firstPort, .loopback = true, .mayFail = true}).Bound());
}

TEST_F(UdpServerTest, OtherBindFailuresRaiseTheSocketErrorText) {
  struct Case {
    const char* ip;
    int code;
    const char* message;
  };
  // The name is not looked up: "localhost" would otherwise have bound to loopback, but it fails as
  // an invalid argument. The codes are Linux values.
  const Case cases[] = {
      // A documentation address, never local.
      {"192.0.2.1", EADDRNOTAVAIL, "Socket Error # 99\r\nCannot assign requested address."},
      {"localhost", EINVAL, "Socket Error # 22\r\nInvalid argument."},
  };
  // One server serves both cases, so each failed activation must leave it inactive; otherwise the
  // next SetActive(true) would do nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    Binding().SetIP(c.ip);
    try {
      server.SetActive(true);
      ADD_FAILURE() << "bound to " << c.ip;
    } catch (const EIdSocketError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_FALSE(server.Active());
  }
}

TEST_F(UdpServerTest, ActivatingTwiceBindsOnce) {
  server.SetActive(true);
  const int port = Port();
  // Port and descriptor together show that the second call leaves the socket alone; a rebind could
  // have kept one of them by chance.
  const int socket = Binding().Handle();
  server.SetActive(true);
  EXPECT_EQ(Port(), port);
  EXPECT_EQ(Binding().Handle(), socket);
  sender.Send(port, "still here");
  EXPECT_TRUE(log.WaitForCount(1));
}

TEST_F(UdpServerTest, SwitchingOffWithoutTrafficReturnsWithinOneWaitTimeout) {
  // A wait far longer than the bound, so a lost wake-up fails the test
  // instead of hiding behind the wait's time-out.
  const LongListenerWait longWait;
  server.SetActive(true);
  // Taken after activation, so that only the switch-off is timed: at most 3 s against a wait of 60
  // s.
  const auto start = std::chrono::steady_clock::now();
  server.SetActive(false);
  // Generous for a loaded machine; a listener that is not woken takes the
  // whole wait, one that is never told to end never returns.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.ReceivingBinding(), nullptr);
  EXPECT_FALSE(Binding().SocketOpen());
  EXPECT_EQ(Binding().Handle(), -1);
}

TEST_F(UdpServerTest, TwoSendersBackToBackKeepArrivalOrderAndTheirOwnSender) {
  UdpSender other("127.0.0.2");  // all of 127/8 is loopback on Linux
  server.SetActive(true);
  // The order covers a change of sender, a repeat and a change back, so a sender left over from
  // the previous datagram would show.
  const UdpSender* order[] = {&sender, &other, &other, &sender};
  for (int i = 0; i < 4; ++i) order[i]->Send(Port(), std::to_string(i));
  ASSERT_TRUE(log.WaitForCount(4));
  const auto got = log.Snapshot();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[static_cast<std::size_t>(i)].bytes, std::to_string(i));
    EXPECT_EQ(got[static_cast<std::size_t>(i)].senderIP, order[i]->IP());
    EXPECT_EQ(got[static_cast<std::size_t>(i)].senderPort, order[i]->Port());
    EXPECT_EQ(got[static_cast<std::size_t>(i)].binding, &Binding());
  }
  server.SetActive(false);
  // The last datagram, number 3, came from `sender`, so its port is what the binding still holds.
  EXPECT_EQ(Binding().SenderPort(), sender.Port());  // kept after closing
}

TEST_F(UdpServerTest, DatagramsOnSeveralBindingsReachTheirOwnBinding) {
  TIdSocketHandle& second = server.Bindings().Add();
  second.SetIP("127.0.0.1");
  second.SetPort(0);
  server.SetActive(true);
  sender.Send(second.Port(), "second");
  // Awaited before the next send, because datagrams on two different sockets have no guaranteed
  // order between them.
  ASSERT_TRUE(log.WaitForCount(1));
  sender.Send(Port(), "first");
  ASSERT_TRUE(log.WaitForCount(2));
  const auto got = log.Snapshot();
  EXPECT_EQ(got[0].binding, &second);
  EXPECT_EQ(got[1].binding, &Binding());
}

TEST_F(UdpServerTest, HandlerThatRaisesOnEveryCallDoesNotStopReception) {
  int calls = 0;  // listener thread only, until switched off
  server.SetOnUDPRead([&](TComponent*, TStream& data, TIdSocketHandle& binding) {
    log.Add(Record(data, binding));
    // Calls 0, 1 and 2 throw the library's exception, a standard one and a plain int; call 3
    // starts over. The fourth log entry therefore proves that the listener survived all three
    // kinds.
    switch (calls++ % 3) {
      case 0:
        throw Exception("ours");
      case 1:
        throw std::runtime_error("standard");
      default:
        throw 42;
    }
  });
  server.SetActive(true);
  for (int i = 0; i < 4; ++i) sender.Send(Port(), std::to_string(i));
  ASSERT_TRUE(log.WaitForCount(4));
  EXPECT_TRUE(server.Active());
  server.SetActive(false);  // before `calls` goes
}

TEST_F(UdpServerTest, ThreadedEventFalseHandlesOnTheMainThread) {
  server.SetThreadedEvent(false);
  server.SetActive(true);
  sender.Send(Port(), "main");
  // The main thread has to run the queued handler itself. WaitForCount would block the very thread
  // that the listener is waiting for.
  EXPECT_TRUE(MainThreadQueue::Instance().ServeUntil([&] { return !log.Snapshot().empty(); }, 10s));
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].thread, std::this_thread::get_id());
  EXPECT_EQ(got[0].bytes, "main");
}

TEST_F(UdpServerTest, SwitchingOffWhileADatagramWaitsForTheMainThreadCompletes) {
  Signal handedOver;
  // Called when work is put on the queue. It tells the test that a datagram is waiting without
  // running the handler.
  MainThreadQueue::Instance().SetWakeUp([&] { handedOver.Set(); });
  server.SetThreadedEvent(false);
  server.SetActive(true);
  sender.Send(Port(), "waiting");
  ASSERT_TRUE(handedOver.WaitFor());
  // Nobody serves the queue here, so the switch-off must run the waiting call on this thread while
  // the listener ends; if it merely waited, the two would block each other. The datagram is
  // delivered, not dropped.
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].thread, std::this_thread::get_id());
}

TEST_F(UdpServerTest, BroadcastPermissionFollowsTheSetting) {
  // Asks the system about the open socket instead of trusting the server's own property.
  auto permission = [&] {
    int value = 0;
    socklen_t length = sizeof value;
    getsockopt(Binding().Handle(), SOL_SOCKET, SO_BROADCAST, &value, &length);
    return value != 0;
  };
  server.SetBroadcastEnabled(true);
  server.SetActive(true);
  EXPECT_TRUE(permission());
  // Changed while active, so the setting has to reach the socket that is already open, not just
  // the next one.
  server.SetBroadcastEnabled(false);
  EXPECT_FALSE(permission());
  server.SetBroadcastEnabled(true);
  EXPECT_TRUE(permission());
}

TEST_F(UdpServerTest, MoreThan64BindingsAreRefusedAndLeaveNoPortTaken) {
  // Together with the fixture's binding this makes 65, one above the limit.
  for (int i = 0; i < 64; ++i) server.Bindings().Add().SetIP("127.0.0.1");
  try {
    server.SetActive(true);
    FAIL() << "65 bindings activated";
  } catch (const EIdStackSetSizeExceeded& e) {
    EXPECT_EQ(e.Message(), "Set Size Exceeded.");
  }
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.ReceivingBinding(), nullptr);
  for (std::size_t i = 0; i < server.Bindings().Count(); ++i) {
    EXPECT_FALSE(server.Bindings().Items(i).SocketOpen());
  }
  EXPECT_TRUE(HeldPort({.port = Port(), .loopback = true, .mayFail = true}).Bound());

  server.Bindings().Clear();
  server.Bindings().Add().SetIP("127.0.0.1");
  server.SetActive(true);  // 64 bindings or fewer are fine again
  EXPECT_TRUE(server.Active());
}

TEST_F(UdpServerTest, DestroyingAnActiveServerFreesItsPort) {
  auto owner = std::make_unique<TComponent>(nullptr);
  // The owner deletes this server, so the test must not. The port is read before owner.reset(),
  // after which `owned` dangles.
  auto* owned = new TIdUDPServer(owner.get());
  owned->Bindings().Add().SetIP("127.0.0.1");
  owned->SetActive(true);
  const int port = owned->Bindings().Items(0).Port();
  owner.reset();
  EXPECT_TRUE(HeldPort({.port = port, .loopback = true, .mayFail = true}).Bound());
}

TEST_F(UdpServerTest, ActivationWhileLoadingWaitsForLoaded) {
  server.BeginLoading();
  // While loading, this only notes the wish: Active() already says true, but nothing is bound
  // until Loaded(). ReceivingBinding() is what tells whether reception has really begun.
  server.SetActive(true);
  EXPECT_TRUE(server.Active());
  EXPECT_EQ(server.ReceivingBinding(), nullptr);
  server.Loaded();
  EXPECT_NE(server.ReceivingBinding(), nullptr);
  sender.Send(Port(), "loaded");
  EXPECT_TRUE(log.WaitForCount(1));
}

}  // namespace
