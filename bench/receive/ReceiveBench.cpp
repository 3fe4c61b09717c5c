// Load benchmark: N syslog datagrams of about 120 bytes on loopback, unpaced
// and paced, to our receiver, to a bare poll()+recvfrom() receiver (one
// datagram per wake-up) and to a bare recvmmsg() receiver (64 per call);
// prints what each got and its receiving thread's CPU time per datagram.
//
//   receive_bench [--count=N]      (N defaults to 500000)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoadSender.h"
#include "ReferenceReceiver.h"
#include "SyslogServerUnderLoad.h"

namespace {

using namespace std::chrono_literals;

// One receiver's result under one load; the warm-up datagram is not part of `sent`.
struct Outcome {
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  double sentPerSecond = 0;
  double cpuNsPerDatagram = 0;
};

struct Load {
  const char* name;
  std::uint64_t perSecond;  // 0: as fast as the sender can
};

// Waits for the receiving thread to capture its clock, which it does on its first datagram; false
// after 10 seconds.
bool WaitForFirst(const ReceiverUnderLoad& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!receiver.ListenerClock().Captured()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Until `expected` arrived or nothing more came for a while.
void WaitForDrain(const ReceiverUnderLoad& receiver, std::uint64_t expected) {
  // Lost datagrams never arrive, so the count alone can't end the wait: each change restarts a 300
  // ms limit, and the loop ends when that passes without another.
  std::uint64_t last = receiver.Received();
  auto lastChange = std::chrono::steady_clock::now();
  while (last < expected && std::chrono::steady_clock::now() - lastChange < 300ms) {
    std::this_thread::sleep_for(10ms);
    const std::uint64_t now = receiver.Received();
    if (now != last) {
      last = now;
      lastChange = std::chrono::steady_clock::now();
    }
  }
}

// Warms the receiver up with one datagram, then takes the differences in count and CPU time over
// the load. The warm-up has to come first, because the thread's clock can't be read until that
// thread has captured it.
Outcome Measure(ReceiverUnderLoad& receiver, std::uint64_t count, std::uint64_t perSecond) {
  LoadSender sender;
  sender.SendOne(receiver.Port());
  if (!WaitForFirst(receiver)) {
    std::fprintf(stderr, "receiver got nothing\n");
    std::exit(1);
  }
  const std::uint64_t before = receiver.Received();
  const std::int64_t cpuBefore = receiver.ListenerClock().Nanoseconds();
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  outcome.sent = sender.Send(receiver.Port(), count, perSecond);
  const std::chrono::duration<double> sending = std::chrono::steady_clock::now() - start;
  // The rate covers the sending alone; the time spent draining is left out.
  outcome.sentPerSecond = static_cast<double>(outcome.sent) / sending.count();
  WaitForDrain(receiver, before + outcome.sent);
  outcome.received = receiver.Received() - before;
  // Read after the drain, so that the work on datagrams still queued when sending ended is
  // included.
  const auto cpu = static_cast<double>(receiver.ListenerClock().Nanoseconds() - cpuBefore);
  outcome.cpuNsPerDatagram = outcome.received > 0 ? cpu / static_cast<double>(outcome.received) : 0;
  return outcome;
}

// The last --count= wins, and other arguments are ignored.
std::uint64_t CountFromArguments(int argc, char** argv) {
  std::uint64_t count = 500000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--count=", 8) == 0) count = std::strtoull(argv[i] + 8, nullptr, 10);
  }
  return count;
}

// Gives 0 instead of dividing by zero, for instance when the receiver compared with got nothing.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// printf's %llu needs exactly this type, while std::uint64_t is unsigned long on some platforms.
unsigned long long Ull(std::uint64_t value) { return static_cast<unsigned long long>(value); }

void PrintDetail(const Load& load, const char* receiver, const Outcome& outcome) {
  std::printf("load=%s: %s sent %llu (%.0f/s) received %llu cpu %.0f ns/datagram\n", load.name,
              receiver, Ull(outcome.sent), outcome.sentPerSecond, Ull(outcome.received),
              outcome.cpuNsPerDatagram);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t count = CountFromArguments(argc, argv);
  // The names appear in the output as load=. At 50000 per second the default count takes about 10
  // seconds for each receiver.
  const Load loads[] = {{"max", 0}, {"50000", 50000}, {"100000", 100000}, {"200000", 200000}};
  std::vector<std::string> table;
  for (const Load& load : loads) {
    Outcome ours;
    Outcome reference;
    Outcome mmsg;
    int rcvbufBytes = 0;
    {
      // Each receiver lives in its own block, so it is stopped and its socket closed before the
      // next one starts; they don't compete for the CPU.
      SyslogServerUnderLoad receiver;
      ours = Measure(receiver, count, load.perSecond);
      // Has to be read here, while the server and its binding still exist.
      rcvbufBytes = receiver.ReceiveBufferSize();
    }
    {
      ReferenceReceiver receiver(ReferenceReceiver::Form::kOnePerWakeUp);
      reference = Measure(receiver, count, load.perSecond);
    }
    {
      ReferenceReceiver receiver(ReferenceReceiver::Form::kBatched);
      mmsg = Measure(receiver, count, load.perSecond);
    }
    PrintDetail(load, "ours", ours);
    PrintDetail(load, "reference", reference);
    PrintDetail(load, "mmsg", mmsg);
    // Shows the details of this load while the next ones run, even when the output goes to a pipe.
    std::fflush(stdout);
    char line[384];
    // `ratio` above 1 means that ours received more than the reference; `cpu_ratio` below 1 means
    // that it used less CPU time per datagram. With 500000 sent and 490000 received, loss_pct is
    // 2.00.
    std::snprintf(
        line, sizeof line,
        "load=%s sent=%llu received=%llu reference=%llu ratio=%.3f cpu_ratio=%.2f "
        "loss_pct=%.2f mmsg=%llu ratio_mmsg=%.3f cpu_ratio_mmsg=%.2f rcvbuf_bytes=%d",
        load.name, Ull(ours.sent), Ull(ours.received), Ull(reference.received),
        Ratio(static_cast<double>(ours.received), static_cast<double>(reference.received)),
        Ratio(ours.cpuNsPerDatagram, reference.cpuNsPerDatagram),
        100.0 *
            Ratio(static_cast<double>(ours.sent - ours.received), static_cast<double>(ours.sent)),
        Ull(mmsg.received),
        Ratio(static_cast<double>(ours.received), static_cast<double>(mmsg.received)),
        Ratio(ours.cpuNsPerDatagram, mmsg.cpuNsPerDatagram), rcvbufBytes);
    table.emplace_back(line);
  }
  // The summary lines were held back until now so that they stand together after all the details.
  std::printf("\n");
  for (const std::string& line : table) std::printf("%s\n", line.c_str());
  return 0;
}
