// Soak benchmark: the real main window on the offscreen platform receives
// 50,000 syslog datagrams of about 120 bytes per second on loopback for N
// minutes with MaxMsg 1000 (or M). Once a minute it prints the resident memory, the
// event loop's 99th percentile lateness in that minute, the messages counted
// and the datagrams the socket dropped so far; at the end the growth of memory
// after the first minute, the worst minute's lateness and everything lost.
// Targets: growth <= 2 MB, p99 <= 50 ms in every minute, nothing lost.
//
//   soak_bench [--minutes=N] [--rate=R] [--max-msg=M]
//   (N defaults to 10, R to 50000, M to 1000)

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "ApplicationSetup.h"
#include "GuardedApplication.h"
#include "IdSysLogServer.h"
#include "LoadSender.h"
#include "LoopLatencyProbe.h"
#include "MainThreadWakeUp.h"
#include "MessageList.h"
#include "ProcessFigures.h"
#include "ResidentMemory.h"
#include "ServeEvents.h"
#include "Unit_FormSyslogServer.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

struct Options {
  int minutes = 10;
  std::uint64_t rate = 50000;
  std::uint32_t maxMsg = TMessageList::DefaultMaxMsg;
};

Options OptionsFromArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--minutes=", 10) == 0) options.minutes = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--rate=", 7) == 0)
      options.rate = std::strtoull(argv[i] + 7, nullptr, 10);
    if (std::strncmp(argv[i], "--max-msg=", 10) == 0) {
      options.maxMsg = static_cast<std::uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
    }
  }
  options.minutes = std::max(options.minutes, 1);
  if (options.rate == 0) options.rate = 50000;
  return options;
}

unsigned long long Ull(std::uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  GuardedApplication app(argc, argv);
  SetUpApplication(app);
  const TMainThreadWakeUp wakeUp;
  const Options options = OptionsFromArguments(argc, argv);

  TForm_SyslogServer window(0);
  window.show();
  window.Messages->SetMaxMsg(options.maxMsg);
  const int port = window.IdSyslogServer->Bindings().Items(0).Port();
  TMessageList& messages = *window.Messages;
  const std::uint32_t countedAtStart = messages.MsgCount();
  const auto counted = [&] {
    return static_cast<std::uint64_t>(messages.MsgCount() - countedAtStart);
  };
  const std::uint64_t dropsAtStart = UdpSocketDrops(port);

  std::atomic<int> minutesSent{0};
  std::atomic<std::uint64_t> sent{0};
  std::thread sender([&] {
    LoadSender load;
    for (int minute = 1; minute <= options.minutes; ++minute) {
      sent += load.Send(port, options.rate * 60, options.rate);
      minutesSent = minute;
    }
  });

  double rssAfterFirst = 0;
  double worstP99 = 0;
  for (int minute = 1; minute <= options.minutes; ++minute) {
    LoopLatencyProbe probe;
    probe.Start();
    ServeUntil([&] { return minutesSent.load() >= minute; }, 10min);
    probe.Stop();
    const double rss = ResidentMemoryMb();
    if (minute == 1) rssAfterFirst = rss;
    const double p99 = probe.Summary().p99Ms;
    worstP99 = std::max(worstP99, p99);
    std::printf("minute=%d rss_mb=%.1f lat_p99_ms=%.2f received=%llu lost=%llu\n", minute, rss, p99,
                Ull(counted()), Ull(UdpSocketDrops(port) - dropsAtStart));
    std::fflush(stdout);
  }
  sender.join();
  // What was sent and not dropped by the socket must still come; then whatever
  // is missing was lost, in the kernel or in our own path.
  std::uint64_t last = counted();
  auto lastChange = SteadyClock::now();
  ServeUntil(
      [&] {
        if (counted() != last) {
          last = counted();
          lastChange = SteadyClock::now();
        }
        return counted() >= sent.load() || SteadyClock::now() - lastChange > 2s;
      },
      60s);
  const std::uint64_t lost = sent.load() > counted() ? sent.load() - counted() : 0;
  std::printf("soak max_msg=%u minutes=%d rss_growth_mb=%.1f lat_p99_ms_max=%.2f lost=%llu\n",
              options.maxMsg, options.minutes, ResidentMemoryMb() - rssAfterFirst, worstP99,
              Ull(lost));
  window.IdSyslogServer->SetActive(false);
  return 0;
}
