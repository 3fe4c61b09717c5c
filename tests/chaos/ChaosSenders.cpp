/*
 * Floods a loopback UDP port from several threads, each cycling through its own pool of datagrams
 * built beforehand from a seed. Control passes through atomics: a target of 0 idles the senders, a
 * count of busy senders tells Pause when the last one is through, and a stop flag ends the threads
 * before the destructor joins them.
 */
#include "ChaosSenders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace {

using Random = std::mt19937_64;

// `bound` must be at least 1, as 0 would wrap around; Below(random, 192) gives 0 to 191.
std::size_t Below(Random& random, std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

std::string RandomBytes(Random& random, std::size_t length) {
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>(Below(random, 256));
  return bytes;
}

std::string ValidLine(Random& random) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // One in ten without a host name: the space after the time stamp comes twice.
  const std::string host =
      Below(random, 10) == 0 ? "" : "host" + std::to_string(Below(random, 100));
  // Priorities reach 191 = 23 * 8 + 7, the highest facility and severity; days stop at 28, which
  // every month has.
  return "<" + std::to_string(Below(random, 192)) + ">" + months[Below(random, 12)] + " " +
         std::to_string(1 + Below(random, 28)) + " 12:34:56 " + host + " app[" +
         std::to_string(Below(random, 99999)) + "]: message, with \"quotes\" and a comma " +
         std::to_string(Below(random, 1000000));
}

std::string WithNuls(Random& random) {
  std::string line = ValidLine(random);
  // Positions may coincide, so the line gets one to three NULs.
  for (int i = 0; i < 3; ++i) line[Below(random, line.size())] = '\0';
  return line;
}

std::string EightBit(Random& random) {
  std::string line = "<13>Oct 11 22:14:15 h\xe4st \xfc\xf6\xdf ";
  for (std::size_t i = Below(random, 200); i > 0; --i) {
    line.push_back(static_cast<char>(128 + Below(random, 128)));
  }
  return line;
}

std::string HtmlLike(Random& random) {
  return "<34>Oct 11 22:14:15 web <b>bold</b> <script>alert('x')</script> &amp; <a href=\"x\">" +
         std::to_string(Below(random, 1000)) + "</a>\r\n<tr><td>,;</td></tr>";
}

std::string OneDatagram(Random& random) {
  switch (Below(random, 5)) {
    case 0:
      return ValidLine(random);
    case 1:
      // Lengths run from 0, an empty datagram, to 9000; those above 8192 count as too long.
      return RandomBytes(random, Below(random, 9001));
    case 2:
      return WithNuls(random);
    case 3:
      return EightBit(random);
    default:
      return HtmlLike(random);
  }
}

}  // namespace

std::vector<std::string> MakeChaosDatagrams(std::uint64_t seed, std::size_t count) {
  Random random(seed);
  std::vector<std::string> pool;
  pool.reserve(count);
  for (std::size_t i = 0; i < count; ++i) pool.push_back(OneDatagram(random));
  return pool;
}

ChaosSenders::ChaosSenders(std::uint64_t seed, int threads) {
  for (int i = 0; i < threads; ++i) {
    // Seed 7 gives the first thread's pool seed 8 and the second's 9, so the pools differ but can
    // be repeated.
    threads_.emplace_back(&ChaosSenders::Run, this,
                          MakeChaosDatagrams(seed + static_cast<std::uint64_t>(i) + 1, 512));
  }
}

ChaosSenders::~ChaosSenders() {
  stop_.store(true);
  for (std::thread& thread : threads_) thread.join();
}

void ChaosSenders::Pause() {
  target_.store(0);
  // A sender that announced itself after this read sees the target 0.
  while (sending_.load() > 0) std::this_thread::yield();
}

void ChaosSenders::Run(std::vector<std::string> pool) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return;
  for (std::size_t next = 0; !stop_.load(); next = (next + 1) % pool.size()) {
    // Announced before the target is read: in the other order, Pause could find no sender busy
    // while one still held the old port.
    sending_.fetch_add(1);
    const int port = target_.load();
    if (port == 0) {
      sending_.fetch_sub(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The loop still advances `next`, so idle turns skip datagrams and the order sent depends on
      // timing.
      continue;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const std::string& datagram = pool[next];
    if (::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof address) >= 0) {
      if (datagram.size() > kListenerBufferBytes) sentTooLong_.fetch_add(1);
      sent_.fetch_add(1);
    }
    // Only after the counting, so that Sent() is final once Pause sees 0.
    sending_.fetch_sub(1);
  }
  ::close(fd);
}
