/*
 * Drains a connection at switch-off: Read takes the bytes queued at that moment as a fixed budget,
 * and ReadChunk receives and splits piece by piece until the budget, the deadline, the stream or
 * the splitter ends it. The byte total, deadline and buffer belong to the reader, so successive
 * connections draw on one allowance.
 */
#include "TcpStopReader.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

#include "TcpConnection.h"

namespace {

// What the system holds unread for `socket`; 0 when it cannot tell.
std::size_t Queued(int socket) {
  int bytes = 0;
  if (::ioctl(socket, SIOCINQ, &bytes) != 0 || bytes < 0) return 0;
  return static_cast<std::size_t>(bytes);
}

}  // namespace

TTcpStopReader::TTcpStopReader(TStreamCounts& counts, std::size_t mostBytes,
                               std::chrono::milliseconds mostTime)
    : counts_(counts),
      mostBytes_(mostBytes),
      deadline_(std::chrono::steady_clock::now() + mostTime) {}

void TTcpStopReader::Read(TTcpConnection& connection) noexcept {
  // What arrives meanwhile is not chased: a flood would never let it end.
  std::size_t left = std::min(Queued(connection.Handle()), mostBytes_ - bytesRead_);
  // Also the case once mostBytes_ is used up. The subtraction above cannot wrap, since no receive
  // takes more than left.
  if (left == 0) return;
  if (buffer_.empty()) {
    try {
      buffer_.resize(kReadBytes);
    } catch (const std::bad_alloc&) {
      return;  // closed unread, as without this reading
    }
  }
  std::uint64_t frames = 0;
  while (left > 0 && ReadChunk(connection, left, frames)) {
  }
  // Reached however the loop ended, so frames split off before a framing error still count.
  counts_.AddBufferedAtStop(frames);
}

bool TTcpStopReader::ReadChunk(TTcpConnection& connection, std::size_t& left,
                               std::uint64_t& frames) {
  if (std::chrono::steady_clock::now() >= deadline_) return false;
  const ssize_t got =
      ::recv(connection.Handle(), buffer_.data(), std::min(left, buffer_.size()), MSG_DONTWAIT);
  // An interrupted receive took nothing: left is unchanged, and the next round checks the deadline
  // again.
  if (got < 0 && errno == EINTR) return true;
  // Zero is the peer's end of stream; a negative result includes an empty queue, which
  // MSG_DONTWAIT reports instead of waiting.
  if (got <= 0) return false;
  const auto size = static_cast<std::size_t>(got);
  left -= size;
  bytesRead_ += size;
  const auto count = [&frames](const char*, std::size_t) { ++frames; };
  if (connection.Splitter().Feed(buffer_.data(), size, count)) return true;
  counts_.AddFramingError();
  return false;
}
