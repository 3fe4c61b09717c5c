// A binary of its own: each test lowers its process's descriptor limits,
// which no other test may meet (ctest runs every test in a process of its
// own, so the limits end with it).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "DescriptorLimit.h"
#include "RecordingReceiver.h"
#include "TcpAdmission.h"
#include "TcpFrames.h"

namespace {

using namespace std::chrono_literals;

sockaddr_in Loopback(int port, std::uint32_t host = 1) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl((127u << 24) | host);
  return address;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// The descriptors open on /dev/null, found without opening one.
std::vector<int> DevNullDescriptors() {
  std::vector<int> found;
  for (int fd = 0; fd < static_cast<int>(std::min<std::size_t>(DescriptorLimit(), 65536)); ++fd) {
    char target[64] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == "/dev/null") {
      found.push_back(fd);
    }
  }
  return found;
}

// A TCP client whose socket is made at once and connected later, when no
// descriptor may be left to make one.
class LateClient {
 public:
  LateClient() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~LateClient() { ::close(socket_); }
  LateClient(const LateClient&) = delete;
  LateClient& operator=(const LateClient&) = delete;

  bool Connect(int port) const {
    const sockaddr_in target = Loopback(port);
    return ::connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  }
  bool Send(const std::string& bytes) const {
    return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  bool ClosedByPeer() const {
    pollfd wait{socket_, POLLIN, 0};
    char byte = 0;
    return ::poll(&wait, 1, 10'000) == 1 && ::recv(socket_, &byte, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  int socket_;
};

// Takes every descriptor free below the soft limit, as another part of the
// program could, and gives them back.
class DescriptorThief {
 public:
  DescriptorThief() { taken_.reserve(65536); }
  ~DescriptorThief() { GiveBack(); }
  DescriptorThief(const DescriptorThief&) = delete;
  DescriptorThief& operator=(const DescriptorThief&) = delete;

  void TakeAll() {
    for (int fd = ::eventfd(0, EFD_CLOEXEC); fd >= 0; fd = ::eventfd(0, EFD_CLOEXEC)) {
      taken_.push_back(fd);
    }
  }
  void GiveBack() {
    for (const int fd : taken_) ::close(fd);
    taken_.clear();
  }

 private:
  std::vector<int> taken_;
};

// The spare descriptor that TCP reception keeps: the one on /dev/null that
// switching on added.
int SpareOpenedBy(const std::vector<int>& before) {
  for (const int fd : DevNullDescriptors()) {
    if (std::find(before.begin(), before.end(), fd) == before.end()) return fd;
  }
  return -1;
}

TEST(DescriptorLimitTest, WithoutDescriptorsANewcomerIsRefusedAndWithoutEvenTheSpareNoneSpins) {
  const std::vector<int> devNull = DevNullDescriptors();
  RecordingReceiver receiver(false, true);
  receiver.server.SetActive(true);
  ASSERT_EQ(receiver.server.TcpFailure(), "");
  const TStreamCounts& counts = receiver.server.TcpCounts();
  const int spare = SpareOpenedBy(devNull);
  ASSERT_GE(spare, 0);
  const LateClient refused;
  const LateClient waiting;
  const LateClient later;
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
  DescriptorThief thief;
  thief.TakeAll();

  ASSERT_TRUE(refused.Connect(receiver.Port()));
  EXPECT_TRUE(refused.ClosedByPeer());
  EXPECT_TRUE(WaitUntil([&] { return counts.RefusedConnections(TRefusal::kNoDescriptor) == 1; }));

  // The spare's number out of reach, as when another thread takes it between
  // the spare's close and the accept: every number below it is taken, and
  // the limit stands at it.
  rlimit atSpare = original;
  atSpare.rlim_cur = static_cast<rlim_t>(spare);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &atSpare), 0);
  ASSERT_TRUE(waiting.Connect(receiver.Port()));
  ASSERT_TRUE(waiting.Send(FrameFromHost("su: waited")));
  ASSERT_TRUE(WaitUntil([&] { return !IsOpen(spare); })) << "the spare was never needed";

  // The waiting connection keeps its listener ready; the listener must not
  // spin on it. A bound far above a few wake-ups and far below a core.
  const double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(1s);
  EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.3) << "the listener spins";

  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
  thief.GiveBack();
  ASSERT_TRUE(receiver.log.WaitForCount(1));
  ASSERT_TRUE(later.Connect(receiver.Port()));
  ASSERT_TRUE(later.Send(FrameFromHost("su: later")));
  ASSERT_TRUE(receiver.log.WaitForCount(2));
  EXPECT_EQ(receiver.Texts(), (std::vector<std::string>{"su: waited", "su: later"}));
  EXPECT_EQ(counts.RefusedConnections(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return SpareOpenedBy(devNull) >= 0; })) << "no spare again";
}

// TCP clients in a child process, forked before the test starts a thread or
// lowers its limits, so that their descriptors count against neither.
class ClientProcess {
 public:
  ClientProcess() {
    int commands[2];
    int answers[2];
    if (::pipe(commands) != 0 || ::pipe(answers) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(commands[1]);
      ::close(answers[0]);
      Serve(commands[0], answers[1]);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    commands_ = commands[1];
    answers_ = answers[0];
  }
  ~ClientProcess() {
    ::close(commands_);  // the child closes its connections and ends
    ::close(answers_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // Opens `count` idle connections to `port`, at most `perAddress` from each
  // of 127.0.0.1, 127.0.0.2 …; true once all are connected.
  bool Connect(int port, std::uint32_t count, std::uint32_t perAddress) const {
    const std::uint32_t command[3] = {static_cast<std::uint32_t>(port), count, perAddress};
    std::uint32_t connected = 0;
    return ::write(commands_, command, sizeof command) == sizeof command &&
           ::read(answers_, &connected, sizeof connected) == sizeof connected && connected == count;
  }

 private:
  [[noreturn]] static void Serve(int commands, int answers) {
    std::vector<int> connections;
    std::uint32_t command[3];
    while (::read(commands, command, sizeof command) == sizeof command) {
      std::uint32_t connected = 0;
      for (std::uint32_t i = 0; i < command[1]; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in from = Loopback(0, 1 + i / command[2]);
        const sockaddr_in to = Loopback(static_cast<int>(command[0]));
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
          ++connected;
        }
        connections.push_back(fd);
      }
      if (::write(answers, &connected, sizeof connected) != sizeof connected) break;
    }
    for (const int fd : connections) ::close(fd);
    ::_exit(0);
  }

  pid_t child_ = -1;
  int commands_ = -1;
  int answers_ = -1;
};

TEST(DescriptorLimitTest, UnderALowHardLimitFewerConnectionsLeaveTheWindowItsDescriptors) {
  const ClientProcess clients;
  const rlimit low{600, 600};  // as `prlimit --nofile=600:600` starts the program
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  RecordingReceiver receiver(false, true);
  receiver.server.SetActive(true);
  ASSERT_EQ(receiver.server.TcpFailure(), "");
  const TStreamCounts& counts = receiver.server.TcpCounts();
  const std::uint64_t limit = counts.ConnectionLimit();
  EXPECT_EQ(counts.DescriptorLimit(), 600u);
  EXPECT_LE(limit, 600u - kDescriptorsKeptFree);
  EXPECT_GT(limit, 400u) << "this process holds more descriptors than a test should";

  // A full table of idle connections, then twenty more that take the places
  // of the idlest: never more open than the limit.
  const auto perAddress =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, TTcpAdmission::ShareOf(limit) - 1));
  ASSERT_TRUE(clients.Connect(receiver.Port(), static_cast<std::uint32_t>(limit) + 20, perAddress));
  EXPECT_TRUE(WaitUntil(
      [&] { return counts.OpenConnections() == limit && counts.ClosedForRoom() == 20; }, 30s))
      << counts.OpenConnections() << " open, " << counts.ClosedForRoom() << " closed for room";
  EXPECT_EQ(counts.RefusedConnections(), 0u);

  // What the window would open meanwhile still finds its descriptors (the
  // listener's own set and wake-up came after the count).
  std::vector<int> windowFiles;
  for (std::size_t i = 0; i < kDescriptorsKeptFree - 8; ++i) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) windowFiles.push_back(fd);
  }
  EXPECT_EQ(windowFiles.size(), kDescriptorsKeptFree - 8);
  for (const int fd : windowFiles) ::close(fd);
  UdpSender().Send(receiver.Port(), "<34>Oct 11 22:14:15 host su: datagram");
  EXPECT_TRUE(receiver.log.WaitForCount(1));
}

}  // namespace
