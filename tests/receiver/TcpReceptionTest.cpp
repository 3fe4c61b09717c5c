/*
 * Runs a syslog server on loopback and checks what becomes of the frames sent to it: delivery,
 * framing errors, holding senders back while the hand-off is full, closing connections for room,
 * and switching off. The tests send through TcpClient, wait for rows in the receiver's log or for
 * a counter to reach its value, and then compare texts and counts. Reception runs beside the
 * test's own thread, so a counter that may still change is awaited and not read once.
 * TcpReceptionTest runs for IPv4 and for IPv6, the fairness and room tests for IPv4.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeldPort.h"
#include "IdUDPListenerThread.h"
#include "RecordingReceiver.h"
#include "TcpFrames.h"

namespace {

using namespace std::chrono_literals;

// Compared as a whole with TcpFailure(), so a new wording there has to be repeated here.
const char kInUse[] = "Could not bind socket. Address and port are already in use.";

class TcpReceptionTest : public ::testing::TestWithParam<int> {
 protected:
  TcpReceptionTest() : receiver(true, true) {}
  void SetUp() override {
    // The skip returns from SetUp before the server is switched on, and the test's body does not
    // run.
    if (GetParam() == AF_INET6 && !IPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
    receiver.server.SetActive(true);
    // Being active is not enough: with its TCP port taken the server still runs for UDP, and only
    // this text tells.
    ASSERT_EQ(receiver.server.TcpFailure(), "");
  }
  const TStreamCounts& Counts() { return receiver.server.TcpCounts(); }
  std::unique_ptr<TcpClient> Connect() {
    return std::make_unique<TcpClient>(GetParam(), receiver.Port());
  }

  RecordingReceiver receiver;
};

INSTANTIATE_TEST_SUITE_P(Families, TcpReceptionTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& family) {
                           return family.param == AF_INET6 ? "IPv6" : "IPv4";
                         });

TEST_P(TcpReceptionTest, FramesOfBothFramingsArriveWithThePeersAddressAndPort) {
  auto client = Connect();
  // The line break inside the second text survives because an octet-counted frame ends by its
  // length. In the other framing it would end the frame.
  ASSERT_TRUE(client->Send(FrameFromHost("su: one") +
                           FrameFromHost("su: two\nlines", Framing::OctetCounted) +
                           FrameFromHost("su: three")));
  ASSERT_TRUE(receiver.log.WaitForCount(3));
  const auto log = receiver.log.Snapshot();
  EXPECT_EQ(receiver.Texts(), (std::vector<std::string>{"su: one", "su: two\nlines", "su: three"}));
  for (const Received& entry : log) {
    EXPECT_EQ(entry.senderIP, GetParam() == AF_INET6 ? "::1" : "127.0.0.1");
    EXPECT_EQ(entry.senderAddress, entry.senderIP);
    EXPECT_EQ(entry.senderPort, client->Port());
    EXPECT_EQ(entry.binding->Port(), receiver.Port());
  }
  // The end of a batch may be noted after its last row is logged, so it is awaited.
  EXPECT_TRUE(WaitUntil([&] { return receiver.batchEnds.load() >= 1; }));
  EXPECT_EQ(Counts().OpenConnections(), 1u);
}

TEST_P(TcpReceptionTest, AConnectionClosedMidFrameGivesARowOfWhatArrived) {
  auto client = Connect();
  // The second frame has no line end, so nothing but the end of the connection can complete it.
  // That is why the first wait is for one row and the next, after Close, for two.
  ASSERT_TRUE(client->Send(FrameFromHost("su: whole") + "<34>Oct 11 22:14:15 host su: half"));
  ASSERT_TRUE(receiver.log.WaitForCount(1));
  client->Close();
  ASSERT_TRUE(receiver.log.WaitForCount(2));
  EXPECT_EQ(receiver.Texts(), (std::vector<std::string>{"su: whole", "su: half"}));
  EXPECT_TRUE(WaitUntil([&] { return Counts().OpenConnections() == 0; }));
}

TEST_P(TcpReceptionTest, AFramingErrorClosesOnlyItsConnection) {
  auto bad = Connect();
  auto good = Connect();
  // The digits at the start of a frame are taken as its octet count, and ten of them are a framing
  // error. The frame behind them is well formed, but must not arrive, since its connection is
  // given up.
  ASSERT_TRUE(bad->Send(FrameFromHost("su: before") + "1234567890 too many digits\n" +
                        FrameFromHost("su: never")));
  EXPECT_TRUE(bad->ClosedByPeer());
  // Sent only after the bad connection has ended, which fixes the order of the two rows compared
  // below.
  ASSERT_TRUE(good->Send(FrameFromHost("su: good")));
  ASSERT_TRUE(receiver.log.WaitForCount(2));
  EXPECT_EQ(receiver.Texts(), (std::vector<std::string>{"su: before", "su: good"}));
  EXPECT_EQ(Counts().FramingErrors(), 1u);
  EXPECT_EQ(Counts().OpenConnections(), 1u);
}

TEST_P(TcpReceptionTest, ASenderStoppedMidFrameHoldsUpNeitherOtherConnectionsNorUdp) {
  auto stalled = Connect();
  // 500 octets are announced and 36 sent, so this frame stays open for the whole test.
  ASSERT_TRUE(stalled->Send("500 <34>Oct 11 22:14:15 host su: stalled"));
  auto other = Connect();
  ASSERT_TRUE(other->Send(FrameFromHost("su: other")));
  UdpSender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: datagram");
  ASSERT_TRUE(receiver.log.WaitForCount(2));
  const auto texts = receiver.Texts();
  // A connection and a datagram have no order between them, so each text is looked for and not
  // compared by position.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "su: other"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "su: datagram"), texts.end());
  EXPECT_EQ(Counts().OpenConnections(), 2u);
}

TEST_P(TcpReceptionTest, LongFramesAreShortenedAndFailedHandlingIsCounted) {
  std::vector<std::int64_t> sizes;  // listener thread until switched off
  // Handlers are exchanged while the server is off, so none is replaced while the listener thread
  // may be calling it.
  receiver.server.SetActive(false);
  receiver.server.SetOnUDPRead(
      [&](TComponent*, TStream& data, TIdSocketHandle&) { sizes.push_back(data.Size()); });
  receiver.server.SetActive(true);
  auto client = Connect();
  const std::string longLine = FrameFromHost(std::string(9000, 'y'));
  ASSERT_TRUE(client->Send(FrameFromHost("fail") + longLine + FrameFromHost("su: after")));
  ASSERT_TRUE(receiver.log.WaitForCount(3));
  // Switching off ends the listener's use of `sizes`, which this thread may then read without a
  // lock.
  receiver.server.SetActive(false);
  const auto texts = receiver.Texts();
  EXPECT_EQ(texts[0], "fail");
  EXPECT_EQ(texts[1].substr(0, 3), "yyy");
  EXPECT_EQ(texts[2], "su: after");
  // The line end is not part of the message, hence one less than the frame's size. The long frame
  // of more than 9000 bytes is cut to 8192.
  const std::vector<std::int64_t> expected{
      static_cast<std::int64_t>(FrameFromHost("fail").size() - 1), 8192,
      static_cast<std::int64_t>(FrameFromHost("su: after").size() - 1)};
  EXPECT_EQ(sizes, expected);
  EXPECT_TRUE(WaitUntil([&] { return Counts().ShortenedFrames() == 1; }));
  EXPECT_EQ(Counts().HandlingFailed(), 1u);
  // A shortened frame still gives a row and is not lost. Only the one whose handling failed
  // counts.
  EXPECT_EQ(Counts().Lost(), 1u);
}

TEST_P(TcpReceptionTest, WhileTheHandOffIsFullNothingIsReadFromTcpButUdpGoesOn) {
  receiver.handOffFull = true;
  auto client = Connect();
  // Until the system's buffers are full: only a reader that reads nothing lets that happen.
  const std::string frames = [] {
    std::string all;
    for (int i = 0; i < 1000; ++i) all += FrameFromHost("su: held " + std::to_string(i));
    return all;
  }();
  // Counts a batch as soon as it is put into `pending`, so it includes frames not sent yet. With
  // three batches begun it is 3000, and the test later waits for 3001 rows, the datagram being the
  // first.
  std::size_t sentFrames = 0;
  std::string pending;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pending.empty()) {
      pending = frames;
      sentFrames += 1000;
    }
    const std::size_t sent = client->SendSome(pending);
    // Nothing more was taken: the buffers on both sides are full, which is the state this test
    // needs.
    if (sent == 0) break;
    pending.erase(0, sent);
  }
  ASSERT_FALSE(pending.empty()) << "the sender was never held back";
  UdpSender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: datagram");
  ASSERT_TRUE(receiver.log.WaitForCount(1));
  EXPECT_EQ(receiver.Texts(), std::vector<std::string>{"su: datagram"});

  receiver.handOffFull = false;
  // Sent from another thread because Send may block until the listener has made room, while this
  // thread watches the rows come in.
  auto rest = std::async(std::launch::async, [&] { return client->Send(pending); });
  ASSERT_TRUE(receiver.log.WaitForCount(1 + sentFrames, 60s));
  EXPECT_TRUE(rest.get());
  EXPECT_EQ(receiver.log.Snapshot().size(), 1 + sentFrames);
  // Each batch ends with number 999, so this is the last row however many batches were begun.
  EXPECT_EQ(receiver.Texts().back(), "su: held 999");
  EXPECT_EQ(Counts().Lost(), 0u);
}

TEST_P(TcpReceptionTest, SwitchingOffClosesEveryConnectionAtOnceThoughASenderIsBlocked) {
  // The restart takes place with a wait of one minute set, and the usual value is put back at once
  // for later tests. If switching off had to sit out that minute, it would miss the ten seconds
  // allowed below.
  TIdUDPListenerThread::SetWaitTimeoutMs(60'000);  // switching off must not rely on it
  receiver.server.SetActive(false);
  receiver.server.SetActive(true);
  TIdUDPListenerThread::SetWaitTimeoutMs(TIdUDPListenerThread::kWaitTimeoutMs);
  receiver.handOffFull = true;
  auto idle = Connect();
  auto halfway = Connect();
  ASSERT_TRUE(halfway->Send("80 <34>Oct 11 22:14:15 host su: halfway"));
  auto blocked = Connect();
  // The sender needs a thread of its own, as Send does not return while 64 MiB find no reader.
  // Still running after 200 ms, it is taken as blocked.
  auto sending = std::async(std::launch::async, [&] {
    return blocked->Send(std::string(64 * 1024 * 1024, 'z'));  // blocks: nothing is read
  });
  ASSERT_TRUE(WaitUntil([&] { return Counts().OpenConnections() == 3; }));
  EXPECT_EQ(sending.wait_for(200ms), std::future_status::timeout);
  // Run apart from the test's thread, so that the time it takes can be measured against a limit.
  auto off = std::async(std::launch::async, [&] { receiver.server.SetActive(false); });
  ASSERT_EQ(off.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(Counts().OpenConnections(), 0u);
  EXPECT_TRUE(idle->ClosedByPeer());
  ASSERT_EQ(sending.wait_for(10s), std::future_status::ready);
  // Send reports failure, because its connection was closed before all bytes were taken.
  EXPECT_FALSE(sending.get());
}

TEST_P(TcpReceptionTest, FramesAStopCutOffAreCountedAsLost) {
  // `inHand` tells the test that the handler has the first frame, and `release` lets the handler
  // return. Between the two the listener stands still with the other frames behind it.
  Signal inHand;
  Signal release;
  receiver.server.SetActive(false);
  receiver.server.SetOnSyslog([&](TComponent*, TIdSysLogMessage& message, TIdSocketHandle&) {
    Received entry;
    entry.text = message.Msg().Text();
    receiver.log.Add(entry);
    if (message.Msg().Text() == "su: hold") {
      inHand.Set();
      release.WaitFor();
    }
  });
  receiver.server.SetActive(true);
  auto client = Connect();
  ASSERT_TRUE(client->Send(FrameFromHost("su: hold") + FrameFromHost("su: cut 1") +
                           FrameFromHost("su: cut 2")));
  ASSERT_TRUE(inHand.WaitFor());
  auto off = std::async(std::launch::async, [&] { receiver.server.SetActive(false); });
  // The server must count as inactive before the handler is released. Released earlier, the
  // listener could go on and deliver "su: cut 1" as a row.
  ASSERT_TRUE(WaitUntil([&] { return !receiver.server.Active(); }));
  release.Set();
  ASSERT_EQ(off.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(receiver.Texts(), std::vector<std::string>{"su: hold"});
  EXPECT_EQ(Counts().DiscardedOnStop(), 2u);
  EXPECT_EQ(Counts().Lost(), 2u);
}

// What arrived of a frame, a count not yet ended by its space too, is lost
// when reception is switched off, whether the listener had read it or the
// system still held it.
TEST_P(TcpReceptionTest, AnUnfinishedFrameAtSwitchingOffIsCountedAsLost) {
  // Three ways to be unfinished: a line without its end, 80 octets announced and fewer sent, and a
  // count without the space that ends it.
  const std::string tails[] = {"<34>Oct 11 22:14:15 host su: half",
                               "80 <34>Oct 11 22:14:15 host su: half", "12"};
  for (const std::string& tail : tails) {
    for (const bool readByListener : {true, false}) {
      SCOPED_TRACE(tail + (readByListener ? ", read" : ", held by the system"));
      if (!receiver.server.Active()) receiver.server.SetActive(true);
      // The six rounds share one receiver, whose rows and counters add up, so each round is judged
      // by the difference from its start.
      const std::size_t rows = receiver.log.Snapshot().size();
      const std::uint64_t discarded = Counts().DiscardedOnStop();
      const std::uint64_t buffered = Counts().BufferedAtStop();
      const std::uint64_t lost = Counts().Lost();
      auto client = Connect();
      // The connection is accepted before the hand-off is marked full, so both kinds of round
      // start from the same state.
      ASSERT_TRUE(WaitUntil([&] { return Counts().OpenConnections() == 1; }));
      receiver.handOffFull = !readByListener;
      ASSERT_TRUE(client->Send(FrameFromHost("su: whole") + tail));
      // A new row proves that the listener has read what was sent. With the hand-off full no row
      // can come, so the test waits until the bytes have reached the receiving side.
      ASSERT_TRUE(readByListener ? receiver.log.WaitForCount(rows + 1) : client->Delivered());
      receiver.server.SetActive(false);
      receiver.handOffFull = false;
      const std::vector<std::string> texts = receiver.Texts();
      EXPECT_EQ(texts.size(), rows + (readByListener ? 1 : 0));
      if (readByListener && texts.size() > rows) {
        EXPECT_EQ(texts.back(), "su: whole");
      }
      EXPECT_EQ(Counts().DiscardedOnStop() - discarded, 1u);
      // Held by the system, "su: whole" is counted here and the tail as discarded, two lost. Read
      // by the listener, "su: whole" became a row and only the tail is lost.
      EXPECT_EQ(Counts().BufferedAtStop() - buffered, readByListener ? 0u : 1u);
      EXPECT_EQ(Counts().Lost() - lost, readByListener ? 1u : 2u);
    }
  }
}

// While the hand-off is full, the frames wait in the system's buffers of the
// connections: received all the same, so switching off reads them and counts
// them as lost, and the senders see the connection end in order, not a reset.
TEST_P(TcpReceptionTest, WhatTheConnectionsHoldAtSwitchingOffIsCountedAndTheirSendersSeeAnEnd) {
  constexpr int kRows = 500;
  constexpr int kHeld = 500;  // per connection, well inside what the system takes unread
  const auto frames = [](const std::string& name, int first, int count) {
    std::string all;
    for (int i = first; i < first + count; ++i)
      all += FrameFromHost("su: " + name + std::to_string(i));
    return all;
  };
  auto first = Connect();
  auto second = Connect();
  ASSERT_TRUE(first->Send(frames("a", 0, kRows)));
  // All rows of the first part must be in before the hand-off is marked full. Otherwise some of
  // them would be held too, and the counts below would not be exact.
  ASSERT_TRUE(receiver.log.WaitForCount(kRows));
  receiver.handOffFull = true;
  ASSERT_TRUE(first->Send(frames("a", kRows, kHeld)));
  // The second one's last frame is unfinished: one more frame lost.
  ASSERT_TRUE(second->Send(frames("b", 0, kHeld) + "<34>Oct 11 22:14:15 host su: half"));
  // Switching off can count only what has arrived, so both connections must have delivered their
  // bytes first.
  ASSERT_TRUE(first->Delivered());
  ASSERT_TRUE(second->Delivered());
  receiver.server.SetActive(false);
  EXPECT_EQ(receiver.log.Snapshot().size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(Counts().BufferedAtStop(), 2u * kHeld);
  EXPECT_EQ(Counts().DiscardedOnStop(), 1u);
  // The 500 held frames of each connection make 1000, and the unfinished one makes 1001.
  EXPECT_EQ(Counts().Lost(), 2u * kHeld + 1);
  EXPECT_EQ(first->EndByPeer(), TcpClient::End::kInOrder);
  EXPECT_EQ(second->EndByPeer(), TcpClient::End::kInOrder);
}

TEST(TcpFairnessTest, AFloodingConnectionLeavesOtherConnectionsAndUdpTheirTurn) {
  RecordingReceiver receiver(false, true);
  std::atomic<std::uint64_t> flooded{0};
  receiver.server.SetOnSyslog([&](TComponent*, TIdSysLogMessage& message, TIdSocketHandle&) {
    Received entry;
    entry.text = message.Msg().Text();
    // Flood frames are counted but not logged, so the log reaches two rows only through the other
    // connection and the datagram.
    if (entry.text == "su: flood") {
      flooded.fetch_add(1);
    } else {
      receiver.log.Add(entry);
    }
  });
  receiver.server.SetActive(true);
  TcpClient flood(AF_INET, receiver.Port());
  std::string chunk;
  for (int i = 0; i < 500; ++i) chunk += FrameFromHost("su: flood");
  std::atomic<bool> stop{false};
  // Sends faster than frames are handled, so the connection never runs dry.
  auto flooding = std::async(std::launch::async, [&] {
    while (!stop.load() && flood.Send(chunk)) {
    }
  });
  // More than 1000 frames are over two chunks of 500, so the flood is well under way before the
  // others ask for their turn.
  ASSERT_TRUE(WaitUntil([&] { return flooded.load() > 1000; }, 30s));
  TcpClient other(AF_INET, receiver.Port());
  ASSERT_TRUE(other.Send(FrameFromHost("su: other")));
  UdpSender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: datagram");
  EXPECT_TRUE(receiver.log.WaitForCount(2, 30s));
  // Were the flood over by now, the two rows would not show that the others get their turn beside
  // it.
  EXPECT_EQ(flooding.wait_for(0s), std::future_status::timeout) << "the flood ended early";
  stop = true;
  // This must come before get(): a Send waiting for the reader does not look at `stop`, and
  // closing its connection makes it return.
  receiver.server.SetActive(false);  // also ends a send that waits for the reader
  flooding.get();
}

// Room for a thousand connections on each side, beside what the process holds.
bool RaiseSoftLimitForAThousandConnections() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft limit up to 4096 or the hard limit, and never lowers it. From 1024 with a hard
  // limit of 1,048,576 it becomes 4096; with a hard limit of 2000 it ends at 2000, too few, and
  // the tests are skipped.
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_cur >= 2200;
}

// The loopback address 127.0.0.`host`, a sender of its own.
std::string Loopback(std::size_t host) { return "127.0.0." + std::to_string(host); }

class TcpRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RaiseSoftLimitForAThousandConnections()) GTEST_SKIP() << "too few descriptors";
    receiver.server.SetActive(true);
    ASSERT_EQ(receiver.server.TcpFailure(), "");
  }
  const TStreamCounts& Counts() { return receiver.server.TcpCounts(); }
  // The clients are held by pointer, so a returned reference stays valid while the vector grows.
  // Their index is the order of connecting, which the tests use to name the oldest.
  TcpClient& Connect(std::size_t host) {
    clients.push_back(std::make_unique<TcpClient>(receiver.Port(), Loopback(host).c_str()));
    return *clients.back();
  }
  // Looks for the text anywhere in the log, as rows of different connections come in no fixed
  // order. Within this fixture the name hides the log's type Received.
  bool Received(const std::string& text) {
    return WaitUntil([&] {
      const auto texts = receiver.Texts();
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    });
  }
  // When this returns true the bytes have been read, so the connection counts as having just
  // received something.
  bool Arrives(TcpClient& client, const std::string& text) {
    return client.Send(FrameFromHost(text)) && Received(text);
  }

  RecordingReceiver receiver{false, true};
  std::vector<std::unique_ptr<TcpClient>> clients;
};

TEST_F(TcpRoomTest, AThousandIdleConnectionsFromOneAddressLockNoSenderOut) {
  for (std::size_t i = 0; i < TIdSyslogServer::kMaxTcpConnections; ++i) Connect(1);
  // One address holds a tenth of the table; its newer connections took the place of its older.
  const std::uint64_t share = TIdSyslogServer::kMaxTcpConnections / 10;
  // The last closure is counted before its newcomer is: wait for both.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Counts().ClosedForRoom() == clients.size() - share &&
               Counts().OpenConnections() == share;
      },
      30s))
      << Counts().ClosedForRoom() << " closed for room, " << Counts().OpenConnections() << " open";

  // The second address finds the table far from full and closes nobody. The newcomer of the first
  // address is over its share and replaces one of its own, so with 1002 clients there are 101 open
  // and 901 closed.
  EXPECT_TRUE(Arrives(Connect(2), "su: another address"));
  EXPECT_TRUE(Arrives(Connect(1), "su: the same address"));
  EXPECT_EQ(Counts().OpenConnections(), share + 1);
  EXPECT_EQ(Counts().ClosedForRoom(), clients.size() - share - 1);
  EXPECT_EQ(Counts().RefusedConnections(), 0u);
  // The oldest of the first address went first.
  EXPECT_TRUE(clients.front()->ClosedByPeer());
}

TEST_F(TcpRoomTest, AFullTableClosesTheConnectionIdleLongestAndARelayThatSendsKeepsItsOwn) {
  TcpClient& relay = Connect(1);
  TcpClient& stalled = Connect(1);
  ASSERT_TRUE(stalled.Send(FrameFromHost("su: whole") + "<34>Oct 11 22:14:15 host su: half"));
  // The row shows that the stalled connection's bytes were read. Bytes still unread would keep it
  // from counting as idle.
  ASSERT_TRUE(Received("su: whole"));
  // Ten addresses of a hundred each fill the table.
  for (std::size_t i = 2; i < TIdSyslogServer::kMaxTcpConnections; ++i) Connect(1 + i / 100);
  ASSERT_TRUE(WaitUntil(
      [&] { return Counts().OpenConnections() == TIdSyslogServer::kMaxTcpConnections; }, 30s));
  // Makes the relay, one of the two oldest connections, the one that received last.
  ASSERT_TRUE(Arrives(relay, "su: relay 1"));

  // The stalled one was idle longest: it goes, with a row of its unfinished frame.
  EXPECT_TRUE(Arrives(Connect(11), "su: newcomer 1"));
  EXPECT_TRUE(stalled.ClosedByPeer());
  EXPECT_TRUE(Received("su: half"));
  // Then the oldest of those that never sent, not the relay.
  EXPECT_TRUE(Arrives(Connect(12), "su: newcomer 2"));
  // Index 2 is the first client opened after the relay and the stalled one, and it has sent
  // nothing.
  EXPECT_TRUE(clients[2]->ClosedByPeer());
  EXPECT_TRUE(Arrives(relay, "su: relay 2"));
  EXPECT_EQ(Counts().ClosedForRoom(), 2u);
  EXPECT_EQ(Counts().OpenConnections(), TIdSyslogServer::kMaxTcpConnections);

  // A connection that ends leaves room that no one has to give up.
  clients[3]->Close();
  ASSERT_TRUE(WaitUntil(
      [&] { return Counts().OpenConnections() == TIdSyslogServer::kMaxTcpConnections - 1; }));
  EXPECT_TRUE(Arrives(Connect(13), "su: newcomer 3"));
  EXPECT_EQ(Counts().ClosedForRoom(), 2u);
  EXPECT_EQ(Counts().RefusedConnections(), 0u);
  receiver.server.SetActive(false);
  EXPECT_EQ(Counts().OpenConnections(), 0u);
}

// While the hand-off is full nothing is read, so a connection's last read
// is old although bytes came: those make it no idle one, and closing it
// would lose them.
TEST_F(TcpRoomTest, AConnectionHoldingBytesNotReadYetIsNotIdleAndItsPeersNewcomerIsRefused) {
  receiver.handOffFull = true;
  const std::size_t share = TIdSyslogServer::kMaxTcpConnections / 10;
  for (std::size_t i = 0; i < share; ++i) {
    // Nothing of this is read while the hand-off is full, so each connection of the address holds
    // one unread frame.
    ASSERT_TRUE(Connect(1).Send(FrameFromHost("su: held " + std::to_string(i))));
  }
  // All of them must be accepted before the newcomer connects, or it could still find room within
  // the share.
  ASSERT_TRUE(WaitUntil([&] { return Counts().OpenConnections() == share; }));
  TcpClient& newcomer = Connect(1);
  EXPECT_TRUE(newcomer.ClosedByPeer());
  EXPECT_TRUE(WaitUntil([&] { return Counts().RefusedConnections(TRefusal::kPeerShare) == 1; }));
  EXPECT_EQ(Counts().ClosedForRoom(), 0u);

  receiver.handOffFull = false;
  ASSERT_TRUE(receiver.log.WaitForCount(share));
  // One row for each connection that was there first: refusing the newcomer cost none of their
  // frames.
  EXPECT_EQ(receiver.log.Snapshot().size(), share);
  EXPECT_EQ(Counts().OpenConnections(), share);
}

TEST(TcpConnectionCountTest, ReceivingTcpLeavesDescriptorsForEveryConnectionBesideTheRest) {
  rlimit original{};
  getrlimit(RLIMIT_NOFILE, &original);
  // The server can raise the soft limit only as far as the hard one, so below this the expectation
  // could not be met.
  if (original.rlim_max < 2100) GTEST_SKIP() << "the hard limit allows no more";
  rlimit common = original;
  common.rlim_cur = 1024;  // an ordinary user's usual soft limit
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &common), 0);
  RecordingReceiver receiver(false, true);
  receiver.server.SetActive(true);
  // Read after switching on, since it is the start of TCP reception that raises the limit.
  rlimit now{};
  getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_GE(now.rlim_cur, TIdSyslogServer::kMaxTcpConnections + 1024);
  // The limit belongs to the whole process, so it is put back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &original);
}

TEST(TcpFailureTest, ATcpPortInUseLeavesUdpWorkingAndSaysWhy) {
  RecordingReceiver receiver(false, true);
  // Takes the TCP port before the server starts. UDP ports are numbered apart from TCP ports, so
  // the server's UDP socket can still bind to the same number.
  HeldPort held({.port = receiver.Port(), .type = SOCK_STREAM});
  receiver.server.SetActive(true);
  EXPECT_TRUE(receiver.server.Active());
  EXPECT_EQ(receiver.server.TcpFailure(), kInUse);
  UdpSender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: datagram");
  ASSERT_TRUE(receiver.log.WaitForCount(1));
}

TEST(TcpFailureTest, WithoutTcpAskedForTheTcpPortStaysFree) {
  RecordingReceiver receiver(true, false);
  receiver.server.SetActive(true);
  // Here the order is reversed: the server runs first, and binding afterwards shows that it left
  // the TCP port alone.
  HeldPort held({.port = receiver.Port(), .type = SOCK_STREAM});  // fails the test when taken
  EXPECT_EQ(receiver.server.TcpFailure(), "");
}

}  // namespace
