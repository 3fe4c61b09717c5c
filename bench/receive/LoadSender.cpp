/*
 * Sends numbered datagrams in bursts from a set of prepared strings, rewriting just the number in
 * each before the system call. The pacing loop works out how many are due by the clock and hands
 * them on in bursts; with several senders, each datagram also carries a control message that sets
 * its source address. Numbers start at 1 in each paced or unpaced run and decide the source, so
 * the mix of senders repeats exactly.
 */
#include "LoadSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr std::size_t kDatagramLength = 120;
// Datagrams per system call at most; a paced sender sends what is due, then naps.
constexpr std::uint64_t kMaxBurst = 64;
constexpr std::uint32_t kHeavy = (127u << 24) | 9;
// The others from 127.0.0.10 on.
constexpr std::uint32_t kFirstOther = (127u << 24) | 10;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

LoadSender::LoadSender() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  // The ten zeros are a placeholder that SendBatch overwrites in place, so the length stays at
  // kDatagramLength.
  std::string datagram = "<134>Oct 11 22:14:15 loadhost bench[4711]: message 0000000000 ";
  datagram.resize(kDatagramLength, 'x');
  batch_.assign(kMaxBurst, datagram);
}

LoadSender::~LoadSender() { ::close(socket_); }

const char* LoadSender::HeavySender(std::uint32_t senders) {
  return senders > 1 ? "127.0.0.9" : "127.0.0.1";
}

// Needs senders_ > 1, or the modulo would divide by zero; SendBatch calls it only then. Leaving
// out the multiples of 20 keeps `other` consecutive: 19 gives 18, 20 is heavy, 21 gives 19.
std::uint32_t LoadSender::SourceOf(std::uint64_t number) const {
  if (number % 20 == 0) return kHeavy;
  const std::uint64_t other = number - number / 20 - 1;
  return kFirstOther + static_cast<std::uint32_t>(other % (senders_ - 1));
}

// `count` must not exceed kMaxBurst, the size of the arrays and of batch_.
std::uint64_t LoadSender::SendBatch(int port, std::uint64_t first, std::uint64_t count) {
  sockaddr_in target = Loopback(port);
  mmsghdr messages[kMaxBurst] = {};
  iovec parts[kMaxBurst] = {};
  // The source address of each datagram, where there are several.
  alignas(cmsghdr) char controls[kMaxBurst][CMSG_SPACE(sizeof(in_pktinfo))] = {};
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string& datagram = batch_[i];
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(first + i));
    datagram.replace(datagram.find("message ") + 8, 10, digits, 10);
    parts[i] = iovec{datagram.data(), datagram.size()};
    messages[i].msg_hdr.msg_name = &target;
    messages[i].msg_hdr.msg_namelen = sizeof target;
    messages[i].msg_hdr.msg_iov = &parts[i];
    messages[i].msg_hdr.msg_iovlen = 1;
    if (senders_ > 1) SetSource(messages[i].msg_hdr, controls[i], sizeof controls[i], first + i);
  }
  std::uint64_t sent = 0;
  // sendmmsg may take fewer than asked, so the loop resumes after the last one taken; an error
  // ends the batch with the rest unsent.
  while (sent < count) {
    const int n = sendmmsg(socket_, messages + sent, static_cast<unsigned>(count - sent), 0);
    if (n <= 0) break;
    sent += static_cast<std::uint64_t>(n);
  }
  return sent;
}

void LoadSender::SetSource(msghdr& message, char* control, std::size_t size,
                           std::uint64_t number) const {
  message.msg_control = control;
  message.msg_controllen = size;
  // The buffer is aligned for it and holds exactly one.
  auto* header = reinterpret_cast<cmsghdr*>(control);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  // For a sent datagram this field selects the local source address; the interface index stays 0,
  // which leaves the route to the kernel.
  info.ipi_spec_dst.s_addr = htonl(SourceOf(number));
  std::memcpy(CMSG_DATA(header), &info, sizeof info);
}

// Number 0 is one that Send does not use, as it starts at 1.
void LoadSender::SendOne(int port) { SendBatch(port, 0, 1); }

std::uint64_t LoadSender::Send(int port, std::uint64_t count, std::uint64_t perSecond) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::uint64_t sent = 0;
  std::uint64_t tried = 0;
  while (tried < count) {
    std::uint64_t due = count;
    if (perSecond != 0) {
      const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      // At 50000 per second, 2 ms after the start 100 are due: a burst of 64, then one of at least
      // 36. A late wake-up is thus made up for.
      due = std::min(count, static_cast<std::uint64_t>(elapsed * static_cast<double>(perSecond)));
      if (due <= tried) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
    }
    const std::uint64_t batch = std::min(due - tried, kMaxBurst);
    sent += SendBatch(port, tried + 1, batch);
    // Advances by what was tried, not by what was sent, so refused datagrams are not repeated and
    // the loop ends.
    tried += batch;
  }
  return sent;
}
