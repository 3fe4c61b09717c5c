/*
 * Checks how TTcpStopReader empties connections when reception is switched off, without a server
 * around it. Each HeldConnection connects a client to the shared listener, accepts it into a
 * TTcpConnection and leaves a hundred frames unread in the system's buffer. One reader then goes
 * over two of them in turn, spending a single allowance of bytes and time. The test compares the
 * frames counted, the bytes left over and how each sender sees its connection end.
 */
#include "TcpStopReader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "IdSocketHandle.h"
#include "StreamCounts.h"
#include "StreamTestSupport.h"
#include "TcpConnection.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFrames = 100;
// Six characters of "frame ", three digits and the line end. The size holds as long as kFrames is
// at most 1000.
constexpr std::size_t kFrameBytes = 10;  // "frame 042\n"

// A connection on 127.0.0.1 as reception holds it: accepted, its sender's
// frames delivered to the system's buffer and not read yet.
class HeldConnection {
 public:
  explicit HeldConnection(int listener) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The listener is bound without a port number, so the one the system chose is asked for here.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    sender = std::make_unique<TcpClient>(AF_INET, ntohs(address.sin_port));
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    // The client is already connected, waiting in the listener's queue. As each HeldConnection
    // accepts before the next one connects, it gets its own client.
    const int socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
    EXPECT_GE(socket, 0);
    connection.Open(socket, peer, binding);
    std::string frames;
    for (int i = 0; i < kFrames; ++i) {
      // One more byte for the terminating zero that snprintf writes.
      char frame[kFrameBytes + 1];
      std::snprintf(frame, sizeof frame, "frame %03d\n", i);
      frames += frame;
    }
    EXPECT_TRUE(sender->Send(frames));
    EXPECT_TRUE(sender->Delivered());
  }

  std::size_t Unread() const {
    // If the ioctl fails, -1 becomes the largest size_t, which matches no expected count.
    int bytes = -1;
    ioctl(connection.Handle(), SIOCINQ, &bytes);
    return static_cast<std::size_t>(bytes);
  }

  // Declared before the connection opened with it, so it is destroyed after it.
  TIdSocketHandle binding;
  TTcpConnection connection;
  std::unique_ptr<TcpClient> sender;
};

// Switching off reads what two connections hold, within one bound of bytes
// and time for both, in their order; a connection read to its end closes in
// order, one closed with bytes unread is reset.
TEST(TcpStopReaderTest, ReadsWhatConnectionsHoldWithinOneBoundForAllAndCountsTheirFrames) {
  constexpr std::size_t kHeld = kFrames * kFrameBytes;
  // Each connection holds 1000 bytes. A bound of 1255 takes all of the first and 255 of the
  // second: 25 frames and 5 bytes of the next, so 125 frames count, 745 bytes stay unread and one
  // frame is unfinished.
  const struct {
    const char* name;
    std::size_t mostBytes;
    std::chrono::milliseconds mostTime;
    std::uint64_t frames;
    std::array<std::size_t, 2> unread;
    std::array<bool, 2> unfinished;
  } cases[] = {
      {"within the bounds",
       TTcpStopReader::kMostBytes,
       TTcpStopReader::kMostTime,
       2 * kFrames,
       {0, 0},
       {false, false}},
      {"the bytes end in the second",
       kHeld + 255,
       10s,
       kFrames + 25,
       {0, kHeld - 255},
       {false, true}},
      {"the bytes end in the first", 255, 10s, 25, {kHeld - 255, kHeld}, {true, false}},
      {"no time", TTcpStopReader::kMostBytes, 0ms, 0, {kHeld, kHeld}, {false, false}},
  };
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::unique_ptr<HeldConnection>, 2> held{std::make_unique<HeldConnection>(listener),
                                                        std::make_unique<HeldConnection>(listener)};
    TStreamCounts counts;
    // A new reader for each case, because its allowance is used up across the connections it
    // reads.
    TTcpStopReader reader(counts, c.mostBytes, c.mostTime);
    for (auto& connection : held) reader.Read(connection->connection);
    EXPECT_EQ(counts.BufferedAtStop(), c.frames);
    EXPECT_EQ(counts.FramingErrors(), 0u);
    for (std::size_t i = 0; i < held.size(); ++i) {
      SCOPED_TRACE(i);
      // Both looks at the connection come before Close, which gives up its socket.
      EXPECT_EQ(held[i]->Unread(), c.unread[i]);
      EXPECT_EQ(held[i]->connection.Splitter().HoldsUnfinishedFrame(), c.unfinished[i]);
      held[i]->connection.Close();
      EXPECT_EQ(held[i]->sender->EndByPeer(),
                c.unread[i] == 0 ? TcpClient::End::kInOrder : TcpClient::End::kReset);
    }
  }
  ::close(listener);
}

}  // namespace
