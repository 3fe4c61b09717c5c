// Switching off under a TCP flood. C connections send frames of 121 bytes as
// fast as they can to the receiver (TCP on 127.0.0.1), which reads them for
// a second, so that the system lets the connections' buffers grow, and then
// holds its hand-off full for --hold-ms, so that those buffers fill. Then
// reception is switched off while the senders still send. One line per run:
//
//   stop conns=C sent=… rows=… buffered_at_stop=… read_mib=… discarded_on_stop=…
//       in_flight=… stop_ms=…
//
//   stop_bench [--conns=C] [--hold-ms=N]
//
// buffered_at_stop: the frames that switching off read from the system's
// buffers and counted as lost, read_mib their size; in_flight: frames sent
// and counted nowhere, what was still on its way or in the senders' own
// buffers (and what lay beyond the bound of 64 MiB and 250 ms); stop_ms:
// how long switching off took, the reading included.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "IdSysLogServer.h"
#include "TcpLoadSender.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

int Option(int argc, char** argv, const char* name, int fallback) {
  const std::size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
      return std::atoi(argv[i] + length + 1);
    }
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int connections = Option(argc, argv, "--conns", 4);
  const int holdMs = Option(argc, argv, "--hold-ms", 500);
  std::atomic<std::uint64_t> rows{0};
  std::atomic<bool> full{false};
  TIdSyslogServer server(nullptr);
  server.SetThreadedEvent(true);
  server.SetReceiveTcp(true);
  TIdSocketHandle& binding = server.Bindings().Add();
  binding.SetIP("127.0.0.1");
  binding.SetPort(0);
  server.SetOnSyslog([&](TComponent*, TIdSysLogMessage&, TIdSocketHandle&) { ++rows; });
  server.SetHandOffFull([&] { return full.load(); });
  // TCP listens at the binding's port, which the system chose.
  server.SetActive(true);
  if (!server.TcpFailure().empty()) {
    std::fprintf(stderr, "no TCP: %s\n", server.TcpFailure().c_str());
    return 1;
  }
  TcpLoadSender sender(binding.Port(), connections);
  if (!sender.Connected()) {
    std::fprintf(stderr, "could not connect\n");
    return 1;
  }
  const auto start = SteadyClock::now();
  const auto holdFrom = start + std::chrono::seconds(1);
  const auto offAt = holdFrom + std::chrono::milliseconds(holdMs);
  std::uint64_t sent = 0;
  // Until well after switching off: the senders flood all the while.
  std::thread sending(
      [&] { sent = sender.Send(UINT64_MAX / 2, 0, offAt + std::chrono::seconds(2)); });
  std::this_thread::sleep_until(holdFrom);
  full = true;
  std::this_thread::sleep_until(offAt);
  const auto offStart = SteadyClock::now();
  server.SetActive(false);
  const auto offEnd = SteadyClock::now();
  sending.join();
  sender.Close();
  const TStreamCounts& counts = server.TcpCounts();
  const std::uint64_t counted = rows + counts.Lost();
  std::printf(
      "stop conns=%d sent=%llu rows=%llu buffered_at_stop=%llu read_mib=%.1f "
      "discarded_on_stop=%llu in_flight=%lld stop_ms=%.1f\n",
      connections, static_cast<unsigned long long>(sent),
      static_cast<unsigned long long>(rows.load()),
      static_cast<unsigned long long>(counts.BufferedAtStop()),
      static_cast<double>(counts.BufferedAtStop() * TcpLoadSender::kFrameLength) / (1 << 20),
      static_cast<unsigned long long>(counts.DiscardedOnStop()),
      static_cast<long long>(sent) - static_cast<long long>(counted),
      std::chrono::duration<double, std::milli>(offEnd - offStart).count());
  return 0;
}
