#include "IdSysLogServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Exception.h"
#include "UdpTestSupport.h"
#include "WaitUntil.h"

namespace {

// What OnSyslog saw of one message, copied while it ran.
struct Seen {
  int pri = 0;
  std::string hostname;
  std::string text;
  std::string senderAddress;
  std::string bindingSenderIP;
  const TComponent* owner = nullptr;
  const void* binding = nullptr;
  // Kept for comparing addresses. The message is freed when the server is switched off, so this
  // pointer must not be followed afterwards.
  const TComponent* message = nullptr;
};

// A receiver on 127.0.0.1 whose OnSyslog records every message.
class SyslogServerTest : public ::testing::Test {
 protected:
  SyslogServerTest() {
    // Handlers then run on the listener thread. Otherwise they would wait for the main thread,
    // which is blocked in WaitForCount.
    server.SetThreadedEvent(true);
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(0);
    server.SetOnSyslog(
        [this](TComponent* origin, TIdSysLogMessage& message, TIdSocketHandle& binding) {
          EXPECT_EQ(origin, &server);
          Record(message, binding);
        });
  }

  // Copies the values out, because the server uses the same message object again for the next
  // datagram. Tests that install their own handler call this too.
  void Record(const TIdSysLogMessage& message, const TIdSocketHandle& binding) {
    log.Add(Seen{message.Pri(), message.Hostname(), message.Msg().Text(), message.SenderAddress(),
                 binding.SenderIP(), message.Owner(), &binding, &message});
  }

  // Useful only after activation; until then the binding still says 0.
  int Port() { return server.Bindings().Items(0).Port(); }

  EventLog<Seen> log;
  UdpSender sender;
  // Declared last and so destroyed first: the listener ends while the log it writes to still
  // exists.
  TIdSyslogServer server{nullptr};
};

TEST(SyslogServerDefaultsTest, NewBindingsStartOnTheSyslogPort) {
  TIdSyslogServer server(nullptr);
  EXPECT_EQ(server.DefaultPort(), 514);
  EXPECT_EQ(server.BufferSize(), 8192);
  EXPECT_FALSE(server.Active());
  EXPECT_FALSE(server.ThreadedEvent());
  EXPECT_EQ(server.Bindings().Count(), 0u);
  EXPECT_EQ(server.Bindings().Add().Port(), 514);
}

TEST_F(SyslogServerTest, EveryDatagramBecomesAMessageFromItsSender) {
  server.SetActive(true);
  sender.Send(Port(), "<34>Oct 11 22:14:15 mymachine su: 'su root' failed");
  ASSERT_TRUE(log.WaitForCount(1));
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pri, 34);
  EXPECT_EQ(got[0].hostname, "mymachine");
  EXPECT_EQ(got[0].text, "su: 'su root' failed");
  EXPECT_EQ(got[0].senderAddress, "127.0.0.1");
  EXPECT_EQ(got[0].senderAddress, got[0].bindingSenderIP);
  EXPECT_EQ(got[0].owner, &server);
  EXPECT_EQ(got[0].binding, &server.Bindings().Items(0));
  EXPECT_EQ(server.ComponentCount(), 0u);  // the message is gone
}

TEST_F(SyslogServerTest, MalformedAndEmptyDatagramsStillRaiseOnSyslog) {
  server.SetActive(true);
  const std::string datagrams[] = {"", "no syslog at all", "<999>Oct 11 22:14:15 h m",
                                   std::string("\0<1>", 4)};
  for (const std::string& datagram : datagrams) sender.Send(Port(), datagram);
  ASSERT_TRUE(log.WaitForCount(std::size(datagrams)));
  server.SetActive(false);
  for (const Seen& one : log.Snapshot()) {
    // 13 is the fallback priority, user facility 1 * 8 + severity 5. "<999>" gets it as well,
    // being above the highest valid value, 23 * 8 + 7 = 191.
    EXPECT_EQ(one.pri, 13);
    EXPECT_EQ(one.hostname, "127.0.0.1");  // the fallback is the sender's address
  }
}

TEST_F(SyslogServerTest, HandlerThatRaisesOnEveryCallKeepsReceptionAndFreesMessages) {
  server.SetOnSyslog([this](TComponent*, TIdSysLogMessage& message, TIdSocketHandle& binding) {
    // Recorded before the throw, so the log counts calls and three entries prove that reception
    // outlived the first two failures.
    Record(message, binding);
    throw Exception("handler failed");
  });
  server.SetActive(true);
  for (int i = 0; i < 3; ++i) sender.Send(Port(), "<13>message " + std::to_string(i));
  ASSERT_TRUE(log.WaitForCount(3));
  server.SetActive(false);
  EXPECT_EQ(server.ComponentCount(), 0u);
}

TEST_F(SyslogServerTest, OnUDPReadThatMovesThePositionSuppressesOnSyslog) {
  std::atomic<int> reads{0};
  server.SetOnUDPRead([&](TComponent*, TStream& data, TIdSocketHandle&) {
    char skipped[4];
    // The first datagram is left read in part; the second is put back to 0.
    data.ReadBuffer(skipped, sizeof skipped);
    // A message is made only if the position is 0 when this handler returns. For the first
    // datagram reads++ yields 0, so the position stays at 4 and OnSyslog is skipped; for the
    // second it yields 1 and the position goes back.
    if (reads++ > 0) data.SetPosition(0);
  });
  server.SetActive(true);
  sender.Send(Port(), "<13>first");
  sender.Send(Port(), "<13>second");
  ASSERT_TRUE(log.WaitForCount(1));
  server.SetActive(false);
  const auto got = log.Snapshot();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "second");
  // Shows that the first datagram did arrive and was suppressed, not lost on the way.
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(server.ComponentCount(), 0u);
}

TEST_F(SyslogServerTest, TwoDatagramsFromOneSenderGiveTwoEventsInOrderOnOneBinding) {
  server.SetActive(true);
  sender.Send(Port(), "<13>one");
  sender.Send(Port(), "<13>two");
  ASSERT_TRUE(log.WaitForCount(2));
  server.SetActive(false);
  const auto got = log.Snapshot();
  EXPECT_EQ(got[0].text, "one");
  EXPECT_EQ(got[1].text, "two");
  EXPECT_EQ(got[0].binding, got[1].binding);
}

TEST_F(SyslogServerTest, WhatAHandlerChangesInAMessageIsGoneAtTheNextDatagram) {
  std::atomic<bool> clean{true};
  server.SetOnSyslog([&](TComponent*, TIdSysLogMessage& message, TIdSocketHandle& binding) {
    // Tested before the changes below, so whatever is found here was left over from the previous
    // datagram.
    if (message.Msg().PIDAvailable() || !message.Name().empty()) clean = false;
    Record(message, binding);
    message.Msg().SetPIDAvailable(true);
    message.SetName("seen");
    message.SetPri(191);
  });
  server.SetActive(true);
  sender.Send(Port(), "<34>Oct 11 22:14:15 mymachine su: first");
  ASSERT_TRUE(log.WaitForCount(1));
  sender.Send(Port(), "no syslog");
  ASSERT_TRUE(log.WaitForCount(2));
  server.SetActive(false);
  EXPECT_TRUE(clean);
  const auto got = log.Snapshot();
  // The second datagram has no header, so its values are the fallbacks: neither the 34 that was
  // parsed first nor the 191 that the handler set.
  EXPECT_EQ(got[1].pri, 13);
  EXPECT_EQ(got[1].text, "no syslog");
  EXPECT_EQ(got[1].hostname, "127.0.0.1");
}

TEST_F(SyslogServerTest, WithoutAHandlerMessagesAreMadeAndFreed) {
  server.SetOnSyslog({});
  // With no OnSyslog handler, OnUDPRead is the one place to see that datagrams were processed. The
  // listener writes to this local, so the server has to be off before it goes.
  DeliveryLog reads;
  server.SetOnUDPRead([&](TComponent*, TStream& data, TIdSocketHandle& binding) {
    // The `::` is needed: inside the fixture, its member Record hides the free function that
    // builds a Delivery.
    reads.Add(::Record(data, binding));
  });
  server.SetActive(true);
  sender.Send(Port(), "<13>unheard");
  sender.Send(Port(), "<13>unheard too");
  ASSERT_TRUE(reads.WaitForCount(2));
  server.SetActive(false);
  EXPECT_EQ(server.ComponentCount(), 0u);
}

// The one message of an activation joins the receiver's components on the
// thread that switches on, never on the listener: owner and owned are used
// from one thread at a time.
TEST_F(SyslogServerTest, TheMessageOfAnActivationIsMadeWhenReceptionStarts) {
  server.SetActive(true);
  ASSERT_EQ(server.ComponentCount(), 1u);  // before any datagram
  const TComponent* made = server.Components(0);
  sender.Send(Port(), "<13>one");
  sender.Send(Port(), "<13>two");
  ASSERT_TRUE(log.WaitForCount(2));
  EXPECT_EQ(server.ComponentCount(), 1u);
  // The same address for both datagrams shows that the message is reused, not made anew for each.
  for (const Seen& seen : log.Snapshot()) EXPECT_EQ(seen.message, made);
  server.SetActive(false);
  EXPECT_EQ(server.ComponentCount(), 0u);
}

}  // namespace

// The batch end follows the messages of its batch on their thread; a failing
// batch-end handler costs no message and is counted, not silent.
TEST_F(SyslogServerTest, BatchEndFollowsItsMessagesAndItsFailureIsCounted) {
  std::atomic<std::size_t> seenAtEnd{0};
  server.SetOnSyslogBatchEnd([&](TComponent* origin) {
    EXPECT_EQ(origin, &server);
    seenAtEnd.store(log.Snapshot().size());
    throw Exception("batch end fails");
  });
  server.SetActive(true);
  sender.Send(Port(), "<13>Oct 11 22:14:15 host one");
  ASSERT_TRUE(log.WaitForCount(1));
  // The binding keeps its counters after the switch-off, so this reference still serves for the
  // total at the end.
  const TDatagramLosses& losses = server.Bindings().Items(0).Losses();
  // The log entry appears before the batch end has run, so waiting for the log alone would race
  // with the handler that is checked next.
  ASSERT_TRUE(WaitUntil([&] { return losses.HandlingFailed() >= 1; }));
  // Exactly 1, because the second datagram is sent only after the first batch end has failed.
  EXPECT_EQ(seenAtEnd.load(), 1u);
  sender.Send(Port(), "<13>Oct 11 22:14:15 host two");
  ASSERT_TRUE(log.WaitForCount(2));
  ASSERT_TRUE(WaitUntil([&] { return losses.HandlingFailed() >= 2; }));
  server.SetActive(false);
  EXPECT_EQ(log.Snapshot()[1].text, "two");
  // The two failed batch ends are the only losses; both messages were still delivered.
  EXPECT_EQ(losses.Total(), 2u);
}
