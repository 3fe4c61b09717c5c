#include "LoadSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr std::size_t kDatagramLength = 120;
// A paced sender sends what is due, then naps; at most this many at once.
constexpr std::uint64_t kMaxBurst = 64;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

LoadSender::LoadSender() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  datagram_ = "<134>Oct 11 22:14:15 loadhost bench[4711]: message 0000000000 ";
  datagram_.resize(kDatagramLength, 'x');
}

LoadSender::~LoadSender() { ::close(socket_); }

bool LoadSender::SendNumbered(int port, std::uint64_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(number));
  datagram_.replace(datagram_.find("message ") + 8, 10, digits, 10);
  const sockaddr_in target = Loopback(port);
  return sendto(socket_, datagram_.data(), datagram_.size(), 0,
                reinterpret_cast<const sockaddr*>(&target), sizeof target) > 0;
}

void LoadSender::SendOne(int port) { SendNumbered(port, 0); }

std::uint64_t LoadSender::Send(int port, std::uint64_t count, std::uint64_t perSecond) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::uint64_t sent = 0;
  std::uint64_t tried = 0;
  while (tried < count) {
    std::uint64_t due = count;
    if (perSecond != 0) {
      const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      due = std::min(count, static_cast<std::uint64_t>(elapsed * static_cast<double>(perSecond)));
      if (due <= tried) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      due = std::min(due, tried + kMaxBurst);
    }
    for (; tried < due; ++tried) sent += SendNumbered(port, tried + 1) ? 1 : 0;
  }
  return sent;
}
