/*
 * Runs threads that each loop over short TCP sessions against target_, sending random frames and
 * ending at random places. Run draws one seed for each session, and Session makes its messages,
 * framing and ending from that seed alone. Control goes through atomics: a target of 0 lets
 * sessions finish and the threads idle, while stop_ ends the threads. Pause relies on sending_
 * covering a whole session, so the counters hold still once it has reached 0.
 */
#include "TcpChaosSenders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <utility>

#include "ChaosSenders.h"
#include "TcpFrames.h"

namespace {

using Random = std::mt19937_64;

// Gives 0 to bound - 1. The bound must be at least 1, since 0 - 1 wraps to the largest size_t.
std::size_t Below(Random& random, std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

// One frame as sent, and the shortest start of it that still gives a row
// when the connection closes after it.
struct Frame {
  std::string bytes;
  std::size_t shortestRowStart = 0;
};

Frame OctetCounted(std::string message) {
  if (message.empty()) message = "x";  // a count of 0 gives no frame
  std::string bytes = Framed(message, Framing::OctetCounted);
  // Whatever Framed adds counts as header: a 5-byte message framed to 7 bytes has a header of 2,
  // so its shortest start is 3.
  const std::size_t header = bytes.size() - message.size();
  return {std::move(bytes), header + 1};
}

// A line may hold neither terminator, and must not start with a digit (that
// starts an octet count) nor be empty (no frame).
Frame Line(std::string message, Framing framing) {
  for (char& byte : message) {
    if (byte == '\n' || byte == '\r' || byte == '\0') byte = '.';
  }
  // A message "7 up" goes out as "<13>7 up", an empty one as "<13>".
  if (message.empty() || (message[0] >= '0' && message[0] <= '9')) message.insert(0, "<13>");
  return {Framed(message, framing), 1};
}

Frame AnyFrame(Random& random, const std::string& message) {
  switch (Below(random, 4)) {
    case 0:
      return OctetCounted(message);
    case 1:
      return Line(message, Framing::LF);
    case 2:
      return Line(message, Framing::CRLF);
    default:
      return Line(message, Framing::NUL);
  }
}

// Cut somewhere after the first byte of its message and before its end.
std::string HalfOf(Random& random, const Frame& frame) {
  // The 4-byte frame "abc\n" with a shortest start of 1 is cut to 1, 2 or 3 bytes. With no room,
  // as for an octet-counted message of one byte, the whole frame is sent.
  const std::size_t room = frame.bytes.size() - frame.shortestRowStart;
  return frame.bytes.substr(0, frame.shortestRowStart + (room > 0 ? Below(random, room) : 0));
}

std::string BadCount(Random& random) {
  static const char* const bad[] = {"1234567890 ten digits\n", "12x4 letters in the count\n",
                                    "7\n"};
  return bad[Below(random, std::size(bad))];
}

}  // namespace

TcpChaosSenders::TcpChaosSenders(std::uint64_t seed, int threads) {
  for (int i = 0; i < threads; ++i) {
    threads_.emplace_back(&TcpChaosSenders::Run, this, seed + 1000 + static_cast<std::uint64_t>(i));
  }
}

TcpChaosSenders::~TcpChaosSenders() {
  stop_.store(true);
  for (std::thread& thread : threads_) thread.join();
}

void TcpChaosSenders::Pause(const std::function<void()>& serve) {
  target_.store(0);
  while (sending_.load() > 0) serve();
}

void TcpChaosSenders::Run(std::uint64_t seed) {
  Random random(seed);
  while (!stop_.load()) {
    // Raised before the target is read: if Pause finds 0 here after clearing the target, a thread
    // arriving later must see the cleared target. The other order would let a session start after
    // Pause has returned.
    sending_.fetch_add(1);
    const int port = target_.load();
    if (port == 0) {
      sending_.fetch_sub(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // A seed of its own keeps a session cut short by a pause from shifting the random numbers of
    // the next one.
    Session(port, random());
    sending_.fetch_sub(1);
  }
}

void TcpChaosSenders::Session(int port, std::uint64_t seed) {
  Random random(seed);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Lets a sender held back by flow control look up now and then.
  const timeval wait{0, 20000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  connections_.fetch_add(1);
  const std::vector<std::string> messages = MakeChaosDatagrams(random(), Below(random, 40));
  bool open = true;
  bool cut = false;
  for (const std::string& message : messages) {
    if (target_.load() == 0) break;  // paused: end after a whole frame
    const Frame frame = AnyFrame(random, message);
    // Only the last message may be cut, because anything sent after it would be read as its
    // missing rest. Comparing addresses finds the last one even among equal texts.
    cut = &message == &messages.back() && Below(random, 3) == 0;
    open = SendAll(fd, cut ? HalfOf(random, frame) : frame.bytes);
    if (!open) break;
    frames_.fetch_add(1);
  }
  // A bad count must follow a whole frame; after a cut one it would be taken for message bytes.
  if (open && !cut && target_.load() != 0 && Below(random, 4) == 0) {
    if (SendAll(fd, BadCount(random))) badCounts_.fetch_add(1);
  }
  if (cut && Below(random, 4) == 0) StallUntilPaused(std::chrono::milliseconds(Below(random, 300)));
  ::close(fd);
}

void TcpChaosSenders::StallUntilPaused(std::chrono::milliseconds longest) {
  const auto end = std::chrono::steady_clock::now() + longest;
  // Looks every millisecond, since Pause and the destructor wait for this session to end.
  while (target_.load() != 0 && !stop_.load() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TcpChaosSenders::SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // The send timeout of 20 ms ends up here. Only stop_ is checked, not the target: a pause
      // must let the frame be finished, or it would be neither whole nor counted.
      if (stop_.load()) return false;
    } else {
      broken_.fetch_add(1);
      return false;
    }
  }
  return true;
}
