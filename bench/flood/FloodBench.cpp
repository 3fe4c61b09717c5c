// Flood benchmark: the real main window on the offscreen platform receives
// syslog datagrams of about 120 bytes on loopback for a while, as fast as a
// sender can send them and paced at 100,000 per second, with MaxMsg 1000.
// Prints what was sent, received by the socket, counted (MsgCount) and shown,
// the event loop's latency, the peak memory, the receive buffer granted, the
// listener's CPU time per datagram against a bare poll()+recvfrom() receiver
// under the same load, and what a bare recvmmsg() receiver (the ceiling of one
// thread) gets under the same sender.
//
//   flood_bench [--seconds=N] [--max-msg=N] [--filter=TEXT] [--tcp[=C]] [--stats-page]
//               [--senders=N]
//
// --seconds: how long each load is sent (10); --max-msg: the row limit
// (1000); --filter: a text put in force in the filter bar before the flood,
// so that every arriving row is tested; --tcp: the same messages, each ended
// by LF, over C TCP connections (1) instead of datagrams, against a bare TCP
// receiver (one epoll loop reading 64 KiB at a time) as both references;
// --stats-page: the page "Statistik" shown all through the flood instead of
// the list; --senders: the datagrams come from N addresses of 127.0.0.0/8,
// 127.0.0.9 sending every 20th, and the line names the first of the page's
// top 10 (top_sender=).
//
// Before the flood the list holds --max-msg rows (filled as a long flood of
// the same datagrams would have left it), and the view follows the newest
// row, scrolled to the end, all through the flood.

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationSetup.h"
#include "FilterBar.h"
#include "GuardedApplication.h"
#include "IdSysLogServer.h"
#include "LoadSender.h"
#include "LoopLatencyProbe.h"
#include "MainThreadWakeUp.h"
#include "MessageList.h"
#include "PackedRows.h"
#include "ProcessFigures.h"
#include "ReferenceReceiver.h"
#include "ServeEvents.h"
#include "SharedRowTexts.h"
#include "StatisticsPage.h"
#include "StreamStatistics.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "TcpLoadSender.h"
#include "TcpReferenceReceiver.h"
#include "ThreadCpuClock.h"
#include "Unit_FormSyslogServer.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

struct Options {
  int seconds = 10;
  std::uint32_t maxMsg = 1000;
  std::string filter;
  int tcpConnections = 0;  // 0: UDP
  bool statsPage = false;
  std::uint32_t senders = 0;  // 0: not given, 127.0.0.1 alone
};

struct Load {
  const char* name;
  std::uint64_t perSecond;  // 0: as fast as the sender can
};

struct WindowOutcome {
  std::uint64_t sent = 0;
  std::uint64_t socket = 0;
  std::uint64_t counted = 0;
  std::size_t shown = 0;
  LoopLatencyProbe::Figures latency;
  double peakMb = 0;
  double cpuNsPerDatagram = 0;
  double mainBusyPct = 0;           // main thread's CPU time against the time it ran
  double mainWaitPct = 0;           // time the main thread was ready but had no CPU
  std::uint64_t drains = 0;         // wake-ups that appended rows
  double processNsPerDatagram = 0;  // every thread but the sender's
  int rcvbufBytes = 0;
  std::string topSender;  // the peer of the first of the statistics' top 10
};

struct BareOutcome {
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  double cpuNsPerDatagram = 0;
};

// The CPU time of the whole process so far, all threads, in nanoseconds.
std::int64_t ProcessCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Sends for `seconds`, paced or not, over TCP where `tcpConnections` is not 0;
// returns how many datagrams the system took, or frames were written.
std::uint64_t SendFor(int port, std::uint64_t perSecond, int seconds, int tcpConnections,
                      std::uint32_t senders) {
  if (tcpConnections > 0) {
    TcpLoadSender sender(port, tcpConnections);
    if (!sender.Connected()) {
      std::fprintf(stderr, "could not connect over TCP\n");
      std::exit(1);
    }
    if (perSecond != 0)
      return sender.Send(perSecond * static_cast<std::uint64_t>(seconds), perSecond);
    return sender.Send(~std::uint64_t{0}, 0, SteadyClock::now() + std::chrono::seconds(seconds));
  }
  LoadSender sender;
  if (senders > 1) sender.SetSenders(senders);
  const auto seconds64 = static_cast<std::uint64_t>(seconds);
  if (perSecond != 0) return sender.Send(port, perSecond * seconds64, perSecond);
  const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
  std::uint64_t sent = 0;
  while (SteadyClock::now() < end) sent += sender.Send(port, 1000, 0);
  return sent;
}

// Serves events until `count()` reaches `target` or stands still for a second.
void ServeUntilCaughtUp(const std::function<std::uint64_t()>& count, std::uint64_t target) {
  std::uint64_t last = count();
  auto lastChange = SteadyClock::now();
  ServeUntil(
      [&] {
        const std::uint64_t now = count();
        if (now != last) {
          last = now;
          lastChange = SteadyClock::now();
        }
        return now >= target || SteadyClock::now() - lastChange > 1s;
      },
      600s);
}

// Fills the window's list to its limit with rows like the sender's, or as far
// as the list's memory bound lets it grow when that comes first (limit -1).
void FillList(TForm_SyslogServer& window) {
  TSyslogListModel& model = *window.Messages->Model();
  const std::uint32_t limit = window.Messages->MaxMsg();
  const std::size_t bound = window.Messages->MemoryBound();
  TRowTexts texts;
  texts.Texts = {"16.12.2026 10:00:00", "127.0.0.1", "loadhost", "134", "", "", ""};
  texts.Shared[4] = SharedFacilityText(sfLocalUseZero);
  texts.Shared[5] = SharedSeverityText(slInformational);
  texts.Texts[4] = SharedText(texts.Shared[4]);
  texts.Texts[5] = SharedText(texts.Shared[5]);
  TPackedRows batch;
  std::string message;
  for (std::uint32_t id = 0; model.RowCount() < limit && model.MemoryBytes() < bound;) {
    batch.Clear();
    for (int i = 0; i < 10000 && id < limit; ++i, ++id) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%010u", id);
      message = std::string("bench[4711]: message ") + digits + " " + std::string(58, 'x');
      texts.Texts[6] = message;
      batch.Append(texts);
    }
    model.AppendBatch(batch, limit);
  }
}

// Puts `text` in force in the filter bar and waits until every held row is tested.
void FilterBy(TForm_SyslogServer& window, const std::string& text) {
  window.Action_Filter->trigger();
  window.FilterBar->SearchField->setText(QString::fromStdString(text));
  const TSyslogFilterModel& shown = *window.ShownMessages;
  if (!ServeUntil([&] { return shown.Filtering() && !shown.Testing(); }, 120s)) {
    std::fprintf(stderr, "the filter did not come into force\n");
    std::exit(1);
  }
}

WindowOutcome RunWindow(const Load& load, const Options& options) {
  const int seconds = options.seconds;
  TForm_SyslogServer window(0);
  window.show();
  window.Messages->SetMaxMsg(options.maxMsg);
  FillList(window);
  if (!options.filter.empty()) FilterBy(window, options.filter);
  // Follows the newest row as a user would: "Neuesten Meldungen folgen".
  window.Action_Follow->setChecked(true);
  if (options.statsPage) window.PageControl->setCurrentWidget(window.TS_Stats);
  TIdSyslogServer& server = *window.IdSyslogServer;
  if (options.tcpConnections > 0 && !server.TcpFailure().empty()) {
    std::fprintf(stderr, "the window does not receive TCP: %s\n", server.TcpFailure().c_str());
    std::exit(1);
  }
  ThreadCpuClock listenerClock;
  server.SetActive(false);
  server.SetOnUDPRead([&listenerClock](TComponent*, TStream&, TIdSocketHandle&) {
    if (!listenerClock.Captured()) listenerClock.CaptureCurrentThread();
  });
  server.SetActive(true);
  const int port = server.Bindings().Items(0).Port();
  TMessageList& messages = *window.Messages;
  const auto counted = [&messages, start = messages.MsgCount()] {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(messages.MsgCount() - start));
  };

  LoadSender().SendOne(port);
  if (!ServeUntil([&] { return counted() == 1; }, 10s)) {
    std::fprintf(stderr, "the window received nothing\n");
    std::exit(1);
  }
  const std::uint64_t before = counted();
  const std::uint64_t dropsBefore = UdpSocketDrops(port);
  const std::int64_t cpuBefore = listenerClock.Nanoseconds();
  ResetPeakResidentMemory();
  ThreadCpuClock mainClock;
  mainClock.CaptureCurrentThread();
  const std::int64_t mainCpuBefore = mainClock.Nanoseconds();
  const std::uint64_t mainWaitBefore = CurrentThreadRunQueueWaitNs();
  const auto startedAt = SteadyClock::now();
  LoopLatencyProbe probe;
  probe.Start();
  std::uint64_t drains = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&messages, &TMessageList::PanelTextsChanged, [&drains] { ++drains; });

  WindowOutcome outcome;
  outcome.rcvbufBytes = server.Bindings().Items(0).ReceiveBufferSize();
  const std::int64_t processCpuBefore = ProcessCpuNs();
  std::atomic<bool> sending{true};
  std::atomic<std::int64_t> senderCpuNs{0};
  std::thread sender([&] {
    ThreadCpuClock own;
    own.CaptureCurrentThread();
    outcome.sent = SendFor(port, load.perSecond, seconds, options.tcpConnections, options.senders);
    senderCpuNs = own.Nanoseconds();
    sending = false;
  });
  ServeUntil([&] { return !sending.load(); }, std::chrono::seconds(seconds) + 600s);
  sender.join();
  // Drops happen as datagrams arrive, so after the last send they are final
  // (none over TCP).
  outcome.socket = outcome.sent - (UdpSocketDrops(port) - dropsBefore);
  ServeUntilCaughtUp(counted, before + outcome.socket);
  probe.Stop();
  QObject::disconnect(counting);
  outcome.drains = drains;
  const std::chrono::duration<double, std::nano> ran = SteadyClock::now() - startedAt;
  outcome.mainBusyPct =
      100.0 * static_cast<double>(mainClock.Nanoseconds() - mainCpuBefore) / ran.count();
  outcome.mainWaitPct =
      100.0 * static_cast<double>(CurrentThreadRunQueueWaitNs() - mainWaitBefore) / ran.count();

  outcome.counted = counted() - before;
  outcome.shown = messages.Model()->RowCount();
  outcome.latency = probe.Summary();
  outcome.peakMb = PeakResidentMemoryMb();
  const auto cpu = static_cast<double>(listenerClock.Nanoseconds() - cpuBefore);
  outcome.cpuNsPerDatagram = outcome.socket > 0 ? cpu / static_cast<double>(outcome.socket) : 0;
  // The sender is a thread of this process too, but not part of the program.
  const auto processCpu =
      static_cast<double>(ProcessCpuNs() - processCpuBefore - senderCpuNs.load());
  outcome.processNsPerDatagram =
      outcome.socket > 0 ? processCpu / static_cast<double>(outcome.socket) : 0;
  const TStreamFigures figures = window.Statistics->Figures();
  outcome.topSender = figures.TopSenders.empty() ? "-" : figures.TopSenders.front().Peer;
  server.SetActive(false);
  return outcome;
}

BareOutcome RunBare(const Load& load, int seconds, ReceiverUnderLoad& receiver, int tcpConnections,
                    std::uint32_t senders) {
  if (tcpConnections > 0) {
    TcpLoadSender(receiver.Port(), 1).Send(1, 0);
  } else {
    LoadSender().SendOne(receiver.Port());
  }
  const auto deadline = SteadyClock::now() + 10s;
  while (!receiver.ListenerClock().Captured() && SteadyClock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  const std::uint64_t before = receiver.Received();
  const std::int64_t cpuBefore = receiver.ListenerClock().Nanoseconds();
  BareOutcome outcome;
  outcome.sent = SendFor(receiver.Port(), load.perSecond, seconds, tcpConnections, senders);
  // Until nothing more comes.
  std::uint64_t last = receiver.Received();
  for (int quiet = 0; quiet < 30; ++quiet) {
    std::this_thread::sleep_for(10ms);
    if (receiver.Received() != last) {
      last = receiver.Received();
      quiet = 0;
    }
  }
  outcome.received = receiver.Received() - before;
  const auto cpu = static_cast<double>(receiver.ListenerClock().Nanoseconds() - cpuBefore);
  outcome.cpuNsPerDatagram = outcome.received > 0 ? cpu / static_cast<double>(outcome.received) : 0;
  return outcome;
}

Options OptionsFromArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) options.seconds = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--max-msg=", 10) == 0) {
      options.maxMsg = static_cast<std::uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
    }
    if (std::strncmp(argv[i], "--filter=", 9) == 0) options.filter = argv[i] + 9;
    if (std::strcmp(argv[i], "--tcp") == 0) options.tcpConnections = 1;
    if (std::strncmp(argv[i], "--tcp=", 6) == 0) options.tcpConnections = std::atoi(argv[i] + 6);
    if (std::strcmp(argv[i], "--stats-page") == 0) options.statsPage = true;
    if (std::strncmp(argv[i], "--senders=", 10) == 0) {
      options.senders = static_cast<std::uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
    }
  }
  if (options.seconds <= 0) options.seconds = 10;
  return options;
}

unsigned long long Ull(std::uint64_t value) { return static_cast<unsigned long long>(value); }

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  GuardedApplication app(argc, argv);
  SetUpApplication(app);
  const TMainThreadWakeUp wakeUp;
  const Options options = OptionsFromArguments(argc, argv);
  const int seconds = options.seconds;
  const Load loads[] = {{"max", 0}, {"100000", 100000}};
  std::vector<std::string> table;
  std::string transport = options.tcpConnections > 0
                              ? " transport=tcp conns=" + std::to_string(options.tcpConnections)
                              : std::string();
  if (options.statsPage) transport += " stats_page";
  if (options.senders > 0) transport += " senders=" + std::to_string(options.senders);
  for (const Load& load : loads) {
    const WindowOutcome ours = RunWindow(load, options);
    BareOutcome bare;
    BareOutcome mmsg;
    if (options.tcpConnections > 0) {
      TcpReferenceReceiver receiver;
      bare = RunBare(load, seconds, receiver, options.tcpConnections, 0);
      mmsg = bare;
    } else {
      {
        ReferenceReceiver onePerWakeUp(ReferenceReceiver::Form::kOnePerWakeUp);
        bare = RunBare(load, seconds, onePerWakeUp, 0, options.senders);
      }
      ReferenceReceiver batched(ReferenceReceiver::Form::kBatched);
      mmsg = RunBare(load, seconds, batched, 0, options.senders);
    }
    std::printf(
        "load=%s%s max-msg=%u filter=\"%s\" for %d s: window sent %llu, socket %llu, counted %llu, "
        "shown %zu; "
        "event loop late p50 %.2f / p99 %.2f / max %.2f ms over %zu ticks, %llu drains, main "
        "thread busy "
        "%.0f%% (waiting for a CPU %.0f%%); "
        "peak %.1f MiB; "
        "listener %.0f ns/datagram, process %.0f ns/datagram, bare receiver %.0f ns/datagram "
        "(sent %llu received %llu), recvmmsg receiver %.0f ns/datagram (sent %llu received "
        "%llu); receive buffer %d bytes\n",
        load.name, transport.c_str(), options.maxMsg, options.filter.c_str(), seconds,
        Ull(ours.sent), Ull(ours.socket), Ull(ours.counted), ours.shown, ours.latency.p50Ms,
        ours.latency.p99Ms, ours.latency.maxMs, ours.latency.ticks, Ull(ours.drains),
        ours.mainBusyPct, ours.mainWaitPct, ours.peakMb, ours.cpuNsPerDatagram,
        ours.processNsPerDatagram, bare.cpuNsPerDatagram, Ull(bare.sent), Ull(bare.received),
        mmsg.cpuNsPerDatagram, Ull(mmsg.sent), Ull(mmsg.received), ours.rcvbufBytes);
    std::fflush(stdout);
    const std::string topSender =
        options.senders > 0 ? " top_sender=" + ours.topSender : std::string();
    char line[640];
    std::snprintf(line, sizeof line,
                  "load=%s%s sent=%llu socket=%llu counted=%llu shown=%zu lat_p50_ms=%.2f "
                  "lat_p99_ms=%.2f lat_max_ms=%.2f peak_rss_mb=%.1f cpu_ratio=%.2f "
                  "reference=%llu ratio=%.3f proc_us=%.2f rcvbuf_bytes=%d%s",
                  load.name, transport.c_str(), Ull(ours.sent), Ull(ours.socket), Ull(ours.counted),
                  ours.shown, ours.latency.p50Ms, ours.latency.p99Ms, ours.latency.maxMs,
                  ours.peakMb, Ratio(ours.cpuNsPerDatagram, bare.cpuNsPerDatagram),
                  Ull(mmsg.received),
                  Ratio(static_cast<double>(ours.socket), static_cast<double>(mmsg.received)),
                  ours.processNsPerDatagram / 1000.0, ours.rcvbufBytes, topSender.c_str());
    table.emplace_back(line);
  }
  std::printf("\n");
  for (const std::string& line : table) std::printf("%s\n", line.c_str());
  return 0;
}
