// Soak benchmark: the real main window on the offscreen platform receives
// 50,000 syslog datagrams of about 120 bytes per second on loopback for N
// minutes with MaxMsg 1000 (or M). At the end of each minute the sender waits
// until every datagram sent is counted or counted as lost, then a line gives
// the resident memory, the event loop's 99th percentile lateness in that
// minute and the account so far: sent, the rate achieved, counted, the
// kernel's drop count at the socket, the program's losses by cause and
// `unaccounted` (sent - counted - lost), which must be 0. The final `soak`
// line gives the growth of memory after the first minute, the worst minute's
// lateness and the whole account.
// Targets: growth <= 2 MB, p99 <= 50 ms in every minute, unaccounted = 0.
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
#include "SoakAccount.h"
#include "Unit_FormSyslogServer.h"
#include "WideCount.h"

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

// Serves events until the account closes or stops changing for a while: the
// listener reads the socket's drop count within one wait of a quiet spell.
void Settle(const std::function<SoakAccount()>& account) {
  SoakAccount last = account();
  auto lastChange = SteadyClock::now();
  ServeUntil(
      [&] {
        const SoakAccount now = account();
        if (now.counted != last.counted || now.Lost() != last.Lost()) {
          last = now;
          lastChange = SteadyClock::now();
        }
        return now.Unaccounted() == 0 || SteadyClock::now() - lastChange > 3s;
      },
      60s);
}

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
  TWideCount counted(messages.MsgCount());
  const std::uint64_t kernelDropsAtStart = UdpSocketDrops(port);

  // The sender sends a minute's datagrams, then waits until that minute was settled.
  std::atomic<int> minutesSent{0};
  std::atomic<int> minutesSettled{0};
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> sendingNs{0};
  std::thread sender([&] {
    LoadSender load;
    for (int minute = 1; minute <= options.minutes; ++minute) {
      const auto start = SteadyClock::now();
      sent += load.Send(port, options.rate * 60, options.rate);
      sendingNs += static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count());
      minutesSent = minute;
      while (minutesSettled.load() < minute) std::this_thread::sleep_for(1ms);
    }
  });
  const auto account = [&] {
    SoakAccount now;
    now.sent = sent.load();
    const double seconds = static_cast<double>(sendingNs.load()) / 1e9;
    now.sentPerSecond = seconds > 0 ? static_cast<double>(now.sent) / seconds : 0;
    now.counted = counted.Since(messages.MsgCount());
    now.kernelDrops = UdpSocketDrops(port) - kernelDropsAtStart;
    TakeProgramLosses(*window.IdSyslogServer, now);
    return now;
  };

  double rssAfterFirst = 0;
  double worstP99 = 0;
  for (int minute = 1; minute <= options.minutes; ++minute) {
    LoopLatencyProbe probe;
    probe.Start();
    ServeUntil([&] { return minutesSent.load() >= minute; }, 10min);
    probe.Stop();
    Settle(account);
    const double rss = ResidentMemoryMb();
    if (minute == 1) rssAfterFirst = rss;
    const double p99 = probe.Summary().p99Ms;
    worstP99 = std::max(worstP99, p99);
    std::printf("minute=%d rss_mb=%.1f lat_p99_ms=%.2f %s\n", minute, rss, p99,
                account().Fields().c_str());
    std::fflush(stdout);
    minutesSettled = minute;
  }
  sender.join();
  std::printf("soak max_msg=%u minutes=%d rss_growth_mb=%.1f lat_p99_ms_max=%.2f %s\n",
              options.maxMsg, options.minutes, ResidentMemoryMb() - rssAfterFirst, worstP99,
              account().Fields().c_str());
  window.IdSyslogServer->SetActive(false);
  return 0;
}
