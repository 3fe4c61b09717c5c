// What the listener pays per accept to find a newcomer's room in a full
// table of 1,000 TCP connections: the pass of TTcpAdmission::RoomFor over
// every record, and a newcomer taking the place of the connection idle
// longest, without the system calls.
#include <benchmark/benchmark.h>
#include <netinet/in.h>

#include <cstdint>

#include "PeerKey.h"
#include "TcpAdmission.h"

namespace {

constexpr std::size_t kTable = 1000;

TPeerKey Ipv4Key(std::uint32_t address) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(address);
  return PeerKeyOf(reinterpret_cast<const sockaddr&>(peer));
}

// Full, the oldest first; `peers` senders of kTable / peers connections each.
void Fill(TTcpAdmission& admission, std::uint32_t peers) {
  const auto start = TTcpAdmission::TClock::now();
  for (std::size_t slot = 0; slot < kTable; ++slot) {
    admission.Opened(slot, Ipv4Key(0x0a000000u + static_cast<std::uint32_t>(slot) % peers),
                     start + std::chrono::microseconds(slot));
  }
}

void BM_RoomForAtAFullTable(benchmark::State& state) {
  TTcpAdmission admission(kTable);
  Fill(admission, static_cast<std::uint32_t>(state.range(0)));
  const TPeerKey newcomer = Ipv4Key(0xc0000201u);
  for (auto _ : state) benchmark::DoNotOptimize(admission.RoomFor(newcomer));
}
BENCHMARK(BM_RoomForAtAFullTable)->Arg(10)->Arg(1000);

void BM_NewcomerTakesThePlaceOfTheIdlest(benchmark::State& state) {
  TTcpAdmission admission(kTable);
  Fill(admission, 1000);
  std::uint32_t next = 0;
  for (auto _ : state) {
    const TPeerKey newcomer = Ipv4Key(0xc0000000u + (next++ % 4096));
    const auto room = admission.RoomFor(newcomer);
    admission.Closed(*room->idlest);
    admission.Opened(*room->idlest, newcomer, TTcpAdmission::TClock::now());
  }
}
BENCHMARK(BM_NewcomerTakesThePlaceOfTheIdlest);

}  // namespace

BENCHMARK_MAIN();
