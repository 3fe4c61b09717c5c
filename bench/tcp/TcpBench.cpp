// TCP load benchmark: N syslog messages of 120 bytes, each ended by LF, sent
// as fast as the sender can over one TCP connection and over 100, to the real
// main window on the offscreen platform and, in the same run, the same way,
// to rsyslog's imtcp (a private rsyslogd -n from its Debian package, writing
// every message to a file, whose lines are counted). One line per run:
//
//   tcp conns=1 sent=… received=… lost=… msgs_per_s=… cpu_us_per_msg=…
//       rsyslog_msgs_per_s=… rsyslog_cpu_us_per_msg=…
//
//   tcp_bench [--count=N] [--conns=C]
//
// --count: messages per run (500000); --conns: one run over C connections
// instead of the two runs over 1 and 100. msgs_per_s = messages received /
// the time from the first send to the last message counted (the window's
// MsgCount, rsyslog's lines); cpu_us_per_msg = the receiver's CPU time per
// message received: the window's whole process less the sender's thread,
// rsyslogd's every thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationSetup.h"
#include "GuardedApplication.h"
#include "IdSysLogServer.h"
#include "MainThreadWakeUp.h"
#include "MessageList.h"
#include "PrivateRsyslog.h"
#include "ServeEvents.h"
#include "TcpLoadSender.h"
#include "ThreadCpuClock.h"
#include "Unit_FormSyslogServer.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kToken = "bench[4711]:";

struct Outcome {
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  double seconds = 0;  // from the first send to the last message received
  double cpuNs = 0;

  double MessagesPerSecond() const {
    return seconds > 0 ? static_cast<double>(received) / seconds : 0;
  }
  double CpuUsPerMessage() const {
    return received > 0 ? cpuNs / 1000.0 / static_cast<double>(received) : 0;
  }
};

std::int64_t ProcessCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Sends on a thread of its own; `wait` is called until it is done.
struct SentOnThread {
  std::uint64_t sent = 0;
  std::int64_t cpuNs = 0;
};
SentOnThread SendWhile(TcpLoadSender& sender, std::uint64_t count,
                       const std::function<void(const std::atomic<bool>&)>& wait) {
  SentOnThread outcome;
  std::atomic<bool> sending{true};
  std::thread thread([&] {
    ThreadCpuClock own;
    own.CaptureCurrentThread();
    outcome.sent = sender.Send(count, 0);
    outcome.cpuNs = own.Nanoseconds();
    sending = false;
  });
  wait(sending);
  thread.join();
  return outcome;
}

// Follows `count()` until it reaches `target` or stands still for `quiet`;
// returns when it last changed.
template <typename Count, typename Serve>
SteadyClock::time_point FollowUntil(const Count& count, std::uint64_t target,
                                    SteadyClock::duration quiet, const Serve& serve) {
  std::uint64_t last = count();
  auto lastChange = SteadyClock::now();
  while (last < target && SteadyClock::now() - lastChange < quiet) {
    serve();
    const std::uint64_t now = count();
    if (now != last) {
      last = now;
      lastChange = SteadyClock::now();
    }
  }
  return lastChange;
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "tcp_bench: %s\n", why);
  std::exit(1);
}

Outcome RunWindow(std::uint64_t count, int connections) {
  TForm_SyslogServer window(0);
  window.show();
  TIdSyslogServer& server = *window.IdSyslogServer;
  if (!server.Active() || !server.ReceiveTcp() || !server.TcpFailure().empty()) {
    Fail(("the window does not receive TCP: " + server.TcpFailure()).c_str());
  }
  const int port = server.Bindings().Items(0).Port();
  TMessageList& messages = *window.Messages;
  const auto counted = [&messages, start = messages.MsgCount()] {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(messages.MsgCount() - start));
  };
  {
    TcpLoadSender first(port, 1);
    first.Send(1, 0);
    if (!ServeUntil([&] { return counted() == 1; }, 10s)) Fail("the window received nothing");
  }
  const std::uint64_t before = counted();
  TcpLoadSender sender(port, connections);
  if (!sender.Connected()) Fail("could not connect to the window");
  Outcome outcome;
  const std::int64_t cpuBefore = ProcessCpuNs();
  const auto start = SteadyClock::now();
  const SentOnThread sent = SendWhile(sender, count, [&](const std::atomic<bool>& sending) {
    ServeUntil([&] { return !sending.load(); }, 600s);
  });
  outcome.sent = sent.sent;
  const auto last = FollowUntil([&] { return counted() - before; }, outcome.sent, 3s,
                                [] { ServeUntil([] { return false; }, 2ms); });
  outcome.cpuNs = static_cast<double>(ProcessCpuNs() - cpuBefore - sent.cpuNs);
  outcome.received = counted() - before;
  outcome.seconds = std::chrono::duration<double>(last - start).count();
  return outcome;
}

std::optional<Outcome> RunRsyslog(std::uint64_t count, int connections) {
  const std::filesystem::path tree = PrivateRsyslog::FindTree();
  if (tree.empty()) return std::nullopt;
  PrivateRsyslog rsyslog(tree);
  if (!rsyslog.Listening()) return std::nullopt;
  {
    TcpLoadSender first(rsyslog.Port(), 1);
    first.Send(1, 0);
    const auto deadline = SteadyClock::now() + 10s;
    while (rsyslog.Lines(kToken) < 1 && SteadyClock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
  }
  const std::uint64_t before = rsyslog.Lines(kToken);
  if (before != 1) Fail("rsyslogd wrote nothing");
  TcpLoadSender sender(rsyslog.Port(), connections);
  if (!sender.Connected()) Fail("could not connect to rsyslogd");
  Outcome outcome;
  const std::int64_t cpuBefore = rsyslog.CpuNs();
  const auto start = SteadyClock::now();
  const auto written = [&] { return rsyslog.Lines(kToken) - before; };
  const SentOnThread sent = SendWhile(sender, count, [&](const std::atomic<bool>& sending) {
    while (sending.load()) {
      written();
      std::this_thread::sleep_for(2ms);
    }
  });
  outcome.sent = sent.sent;
  const auto last =
      FollowUntil(written, outcome.sent, 3s, [] { std::this_thread::sleep_for(2ms); });
  outcome.cpuNs = static_cast<double>(rsyslog.CpuNs() - cpuBefore);
  outcome.received = written();
  outcome.seconds = std::chrono::duration<double>(last - start).count();
  return outcome;
}

unsigned long long Ull(std::uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  GuardedApplication app(argc, argv);
  SetUpApplication(app);
  const TMainThreadWakeUp wakeUp;
  std::uint64_t count = 500000;
  std::vector<int> runs = {1, 100};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--count=", 8) == 0) count = std::strtoull(argv[i] + 8, nullptr, 10);
    if (std::strncmp(argv[i], "--conns=", 8) == 0) runs = {std::atoi(argv[i] + 8)};
  }
  std::vector<std::string> table;
  for (const int connections : runs) {
    const Outcome ours = RunWindow(count, connections);
    const std::optional<Outcome> rsyslog = RunRsyslog(count, connections);
    if (!rsyslog) Fail("rsyslogd did not start; run scripts/interop-deps.sh");
    std::printf(
        "conns=%d: window sent %llu received %llu in %.2f s, CPU %.0f ms; rsyslog sent %llu "
        "received %llu in %.2f s, CPU %.0f ms\n",
        connections, Ull(ours.sent), Ull(ours.received), ours.seconds, ours.cpuNs / 1e6,
        Ull(rsyslog->sent), Ull(rsyslog->received), rsyslog->seconds, rsyslog->cpuNs / 1e6);
    std::fflush(stdout);
    char line[320];
    std::snprintf(line, sizeof line,
                  "tcp conns=%d sent=%llu received=%llu lost=%llu msgs_per_s=%.0f "
                  "cpu_us_per_msg=%.2f rsyslog_msgs_per_s=%.0f rsyslog_cpu_us_per_msg=%.2f",
                  connections, Ull(ours.sent), Ull(ours.received),
                  Ull(ours.sent - std::min(ours.sent, ours.received)), ours.MessagesPerSecond(),
                  ours.CpuUsPerMessage(), rsyslog->MessagesPerSecond(), rsyslog->CpuUsPerMessage());
    table.emplace_back(line);
  }
  std::printf("\n");
  for (const std::string& line : table) std::printf("%s\n", line.c_str());
  return 0;
}
