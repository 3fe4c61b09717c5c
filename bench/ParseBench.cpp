// ReadDatagram with the heap allocations per message: on a message made and
// destroyed for every datagram, and on one message reset and read again, as
// the receiver does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "IdSysLogMessage.h"

namespace {

// 80-200 bytes, as Linux daemons, switches and firewalls send them.
const std::vector<std::string> kTypical = {
    "<38>Mar  3 14:22:01 web01 sshd[2231]: Accepted publickey for deploy from 10.0.4.17 port "
    "52144 ssh2: ED25519 SHA256:q3Xb1vY0",
    "<78>Mar  3 14:30:01 web01 CRON[30012]: (root) CMD (command -v debian-sa1 > /dev/null && "
    "debian-sa1 1 1)",
    "<6>Mar  3 14:22:05 web01 kernel: [123456.789012] e1000e 0000:00:19.0 eth0: NIC Link is Down",
    "<30>Mar  3 14:22:07 db02 systemd[1]: Started Session 4711 of user postgres.",
    "<187>Jun  9 08:12:44 sw-access-03 %LINK-3-UPDOWN: Interface GigabitEthernet1/0/12, changed "
    "state to down",
    "<189>Jun  9 08:12:45 sw-access-03 %LINEPROTO-5-UPDOWN: Line protocol on Interface "
    "GigabitEthernet1/0/12, changed state to up",
    "<134>Dec 31 23:59:59 fw-edge-1 filterlog: 5,,,1000000103,igb0,match,block,in,4,0x0,,64,0,0,"
    "DF,6,tcp,60,203.0.113.9,198.51.100.20,51514,22,0,S",
    "<4>Jan  1 00:00:01 gw kernel: [UFW BLOCK] IN=eth0 OUT= SRC=203.0.113.5 DST=192.0.2.10 LEN=40 "
    "TTL=241 PROTO=TCP SPT=44567 DPT=23 SYN",
};

// Every fallback: no PRI, broken PRI, broken time stamps, binary bytes.
const std::vector<std::string> kMalformed = {
    "hello from a device that knows nothing of syslog framing at all, just plain text",
    "<1a>Oct 11 22:14:15 host1 su: 'su root' failed for lonvick on /dev/pts/8",
    "<13>Feb 30 10:00:00 host1 app: a date that does not exist in any year",
    // An RFC 5424 header with a date that does not exist: read as RFC 3164.
    "<165>1 2003-02-30T22:14:15.003Z mymachine.example.com evntslog - ID47 [exampleSDID@32473 "
    "iut=\"3\"] An application event",
    std::string("<13>Oct 11 22:14:15 h\xe4\0st m\0\xfc\x01ll binary\r\n", 40),
};

// RFC 5424 as logger, rsyslog, syslog-ng and devices send it.
const std::vector<std::string> kRfc5424 = {
    "<13>1 2026-12-16T08:15:53.794050+00:00 vm root - - [timeQuality tzKnown=\"1\" "
    "isSynced=\"0\"] hello",
    "<163>1 2026-12-16T09:49:23.991416+01:00 web01 sshd 2231 - -  Accepted publickey for deploy "
    "from 10.0.4.17 port 52144 ssh2",
    "<30>1 2026-12-16T09:49:58+00:00 db02 systemd 1 - [meta sequenceId=\"2\"] Started Session "
    "4711 of user postgres.",
    "<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog - ID47 [exampleSDID@32473 "
    "iut=\"3\" eventSource=\"Application\" eventID=\"1011\"] \xEF\xBB\xBF"
    "An application event",
};

// One datagram of 1,538 bytes: a head of 38 bytes and 1,500 characters of text, so the cost that
// grows with the length stands out against the short sets.
const std::vector<std::string> kLong = {
    "<14>Mar  3 14:22:01 app01 java[4242]: " + std::string(1500, 'x'),
};

// Hands out the datagrams in turn without end. The streams are filled in the constructor, so
// copying the texts into them stays out of the measured loops.
class DatagramSet {
 public:
  explicit DatagramSet(const std::vector<std::string>& datagrams) {
    for (const std::string& d : datagrams) {
      auto stream = std::make_unique<TMemoryStream>();
      stream->Write(d.data(), d.size());
      streams_.push_back(std::move(stream));
    }
  }
  // The set must not be empty, as the element is read before the index is checked. The reference
  // stays good as long as the set, but the same stream comes back after a full round.
  TMemoryStream& Next() {
    TMemoryStream& stream = *streams_[next_];
    // With eight datagrams, index 7 is followed by 0.
    if (++next_ == streams_.size()) next_ = 0;
    // Filling the stream or an earlier round leaves the position behind the data; every reading
    // has to start at the first byte.
    stream.SetPosition(0);
    return stream;
  }

 private:
  std::vector<std::unique_ptr<TMemoryStream>> streams_;
  // Index of the stream that the next call returns; below the number of streams between calls.
  std::size_t next_ = 0;
};

// Measures the message's whole life: construction, reading and destruction all lie inside the
// timed loop, so their allocations count too.
void ReadDatagrams(benchmark::State& state, const std::vector<std::string>& datagrams) {
  DatagramSet set(datagrams);
  // Declared before the messages that get its address, so it outlives them.
  TComponent receiver(nullptr);
  const std::string sender = "192.168.100.200";
  // The default host name is looked up once, before the measurement.
  delete new TIdSysLogMessage(&receiver);

  // AllocationCount is a running total, so only a difference tells anything. It is read after the
  // set-up, which keeps the streams and the first message out of the figure.
  const std::uint64_t allocationsBefore = AllocationCount();
  for (auto _ : state) {
    TMemoryStream& stream = set.Next();
    auto* message = new TIdSysLogMessage(&receiver);
    message->ReadDatagram(stream, stream.Size(), sender);
    // Uses the results, so that the compiler cannot drop the work that produces them.
    benchmark::DoNotOptimize(message->Pri());
    benchmark::DoNotOptimize(message->Msg().Text().data());
    delete message;
  }
  // The library divides by the iterations: 24 allocations in 8 iterations show as 3. This is a
  // mean over the set's datagrams, not the figure of any single one.
  state.counters["allocs/msg"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore),
                         benchmark::Counter::kAvgIterations);
  // Divided by the measured time: 1,000,000 iterations in half a second show as 2,000,000.
  state.counters["msgs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The counterpart of ReadDatagrams with a single message for all readings, so what it reports
// leaves out construction and destruction.
void ReadIntoReusedMessage(benchmark::State& state, const std::vector<std::string>& datagrams) {
  DatagramSet set(datagrams);
  TComponent receiver(nullptr);
  const std::string sender = "192.168.100.200";
  TIdSysLogMessage message(&receiver);
  // Warm-up: the message's texts reach their reserved size.
  for (std::size_t i = 0; i < 2 * datagrams.size(); ++i) {
    // Two full rounds, such as 16 readings for eight datagrams, so every text has been read before
    // the measurement and the set stands at its first datagram again.
    TMemoryStream& stream = set.Next();
    message.Reset();
    message.ReadDatagram(stream, stream.Size(), sender);
  }

  // Read after the warm-up, so that the growth of the texts there is not charged to the measured
  // messages.
  const std::uint64_t allocationsBefore = AllocationCount();
  for (auto _ : state) {
    TMemoryStream& stream = set.Next();
    // Part of the measured cost, since the message still holds the previous datagram and has to be
    // reset before each reading.
    message.Reset();
    message.ReadDatagram(stream, stream.Size(), sender);
    benchmark::DoNotOptimize(message.Pri());
    benchmark::DoNotOptimize(message.Msg().Text().data());
  }
  state.counters["allocs/msg"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore),
                         benchmark::Counter::kAvgIterations);
  state.counters["msgs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The library calls a benchmark with the state alone, so each of these functions ties one set of
// datagrams to one of the two ways of reading.
void BM_ReadDatagramTypical(benchmark::State& state) { ReadDatagrams(state, kTypical); }
void BM_ReadDatagramMalformed(benchmark::State& state) { ReadDatagrams(state, kMalformed); }
void BM_ReadDatagramLong(benchmark::State& state) { ReadDatagrams(state, kLong); }
void BM_ReadDatagramRfc5424(benchmark::State& state) { ReadDatagrams(state, kRfc5424); }
void BM_ReusedMessageTypical(benchmark::State& state) { ReadIntoReusedMessage(state, kTypical); }
void BM_ReusedMessageMalformed(benchmark::State& state) {
  ReadIntoReusedMessage(state, kMalformed);
}
void BM_ReusedMessageLong(benchmark::State& state) { ReadIntoReusedMessage(state, kLong); }
void BM_ReusedMessageRfc5424(benchmark::State& state) { ReadIntoReusedMessage(state, kRfc5424); }

}  // namespace

// The same four sets for both ways of reading, so the results can be compared in pairs.
BENCHMARK(BM_ReadDatagramTypical);
BENCHMARK(BM_ReadDatagramMalformed);
BENCHMARK(BM_ReadDatagramLong);
BENCHMARK(BM_ReadDatagramRfc5424);
BENCHMARK(BM_ReusedMessageTypical);
BENCHMARK(BM_ReusedMessageMalformed);
BENCHMARK(BM_ReusedMessageLong);
BENCHMARK(BM_ReusedMessageRfc5424);

// Supplies main, which runs what is registered above; --benchmark_filter=ReusedMessage, for
// example, picks the four with the reused message.
BENCHMARK_MAIN();
