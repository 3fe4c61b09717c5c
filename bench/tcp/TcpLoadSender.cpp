/*
 * Floods a loopback port with numbered frames of equal length from a single calling thread. Send
 * divides the count among the connections and loops: Fill loads a batch into each connection that
 * has drained its last one, and WriteReady polls and writes without blocking. The result is
 * derived from the bytes the kernel took. A connection that fails is passed over from then on, and
 * its remaining share is not given to the others.
 */
#include "TcpLoadSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Frames handed to a connection at a time when unpaced: about 62 KB.
constexpr std::uint64_t kBatchFrames = 512;

const std::string& FrameTemplate() {
  static const std::string frame = [] {
    // The text before the padding has 62 characters, so 58 x's bring it to 120. It must stay
    // shorter than that, or resize would cut it.
    std::string text = "<134>Oct 11 22:14:15 loadhost bench[4711]: message 0000000000 ";
    text.resize(TcpLoadSender::kMessageLength, 'x');
    return text + "\n";
  }();
  return frame;
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TcpLoadSender::TcpLoadSender(int port, int connections) {
  for (int i = 0; i < connections; ++i) {
    Connection connection;
    connection.fd = Connect(port);
    if (connection.fd < 0) connected_ = false;
    connection.failed = connection.fd < 0;
    connections_.push_back(std::move(connection));
  }
}

TcpLoadSender::~TcpLoadSender() { Close(); }

void TcpLoadSender::Close() {
  for (Connection& connection : connections_) {
    if (connection.fd >= 0) ::close(connection.fd);
    connection.fd = -1;
  }
}

void TcpLoadSender::Fill(Connection& connection, std::uint64_t frames) {
  const std::string& frame = FrameTemplate();
  const std::size_t digitsAt = frame.find("message ") + 8;
  // This discards what was pending, so a connection may be filled only after its last batch is
  // fully written; otherwise a frame would be cut in the stream.
  connection.pending.clear();
  connection.offset = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    const std::size_t at = connection.pending.size();
    connection.pending += frame;
    char digits[16];
    // Ten digits with leading zeros keep the frame length fixed: number 7 becomes 0000000007. The
    // numbering runs on across connections and calls of Send.
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(nextNumber_++));
    connection.pending.replace(at + digitsAt, 10, digits, 10);
  }
}

bool TcpLoadSender::WriteReady(int timeoutMs) {
  std::vector<pollfd> waiting;
  std::vector<Connection*> owners;
  for (Connection& connection : connections_) {
    // A drained connection would usually report itself writable at once, and poll would return
    // without waiting.
    if (connection.failed || connection.offset == connection.pending.size()) continue;
    waiting.push_back({connection.fd, POLLOUT, 0});
    owners.push_back(&connection);
  }
  if (waiting.empty()) return false;
  // After a timeout or an interruption bytes are still pending, so the caller has to come back.
  if (::poll(waiting.data(), waiting.size(), timeoutMs) <= 0) return true;
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (waiting[i].revents == 0) continue;
    Connection& connection = *owners[i];
    // The kernel may take only part of the 61,952 bytes of a full batch; offset marks where the
    // next call goes on. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that
    // would end the process.
    const ssize_t n =
        ::send(connection.fd, connection.pending.data() + connection.offset,
               connection.pending.size() - connection.offset, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      connection.offset += static_cast<std::size_t>(n);
      connection.bytesWritten += static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      connection.failed = true;
    }
  }
  return true;
}

std::uint64_t TcpLoadSender::Send(std::uint64_t count, std::uint64_t perSecond,
                                  Clock::time_point until) {
  const auto start = Clock::now();
  // bytesWritten grows over the object's life, so earlier calls of Send must be subtracted at the
  // end.
  const std::uint64_t writtenBefore = [this] {
    std::uint64_t bytes = 0;
    for (const Connection& connection : connections_) bytes += connection.bytesWritten;
    return bytes;
  }();
  const auto n = static_cast<std::uint64_t>(connections_.size());
  std::vector<std::uint64_t> quota(connections_.size());
  // The remainder goes to the first connections: 10 frames over 4 give 3, 3, 2 and 2.
  for (std::uint64_t i = 0; i < n; ++i) quota[i] = count / n + (i < count % n ? 1 : 0);
  std::uint64_t assigned = 0;
  for (;;) {
    const auto now = Clock::now();
    if (now < until) {
      std::uint64_t released = count;
      if (perSecond != 0) {
        const double elapsed = std::chrono::duration<double>(now - start).count();
        // Measured from the start, not per round, so a late round catches up: at 1000 per second,
        // 250 frames are released after 0.25 s, however many rounds that took.
        released =
            std::min(count, static_cast<std::uint64_t>(elapsed * static_cast<double>(perSecond)));
      }
      for (std::size_t i = 0; i < connections_.size() && assigned < released; ++i) {
        Connection& connection = connections_[i];
        if (connection.failed || connection.offset != connection.pending.size()) continue;
        const std::uint64_t frames = std::min({released - assigned, quota[i], kBatchFrames});
        if (frames == 0) continue;
        Fill(connection, frames);
        quota[i] -= frames;
        assigned += frames;
      }
    }
    if (!WriteReady(perSecond != 0 ? 1 : 100)) {
      // Nothing is being written: done, unless frames are still to come.
      bool more = false;
      for (std::size_t i = 0; i < connections_.size(); ++i) {
        // The quota of a failed connection must not count here, or the loop would wait for frames
        // that are never assigned.
        more = more || (!connections_[i].failed && quota[i] > 0);
      }
      if (!more || Clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  std::uint64_t bytes = 0;
  for (const Connection& connection : connections_) bytes += connection.bytesWritten;
  return (bytes - writtenBefore) / kFrameLength;
}
