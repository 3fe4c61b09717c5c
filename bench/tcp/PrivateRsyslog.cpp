/*
 * Runs rsyslogd as a child process on a loopback port and measures it from outside, through its
 * output file and its /proc entry. The constructor returns early when the folder or the process
 * cannot be made, so folder_, pid_ and listening_ record how far it got and tell the destructor
 * what to undo. Lines carries its file position, count and unfinished line between calls, so one
 * object must be asked for the same token throughout.
 */
#include "PrivateRsyslog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A TCP port that was free a moment ago.
int FreeTcpPort() {
  // Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
  // closed again because the daemon must bind that port itself; a failure gives 0.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The folder of rsyslog's modules below a tree (its multiarch name varies).
fs::path Modules(const fs::path& tree) {
  // With an error code, a missing usr/lib yields no entries instead of an exception, and the
  // fallback path is returned.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(tree / "usr/lib", ignored)) {
    if (fs::exists(entry.path() / "rsyslog/imtcp.so")) return entry.path() / "rsyslog";
  }
  return tree / "usr/lib/rsyslog";
}

// Taken by value, since argv needs writable pointers into strings that live through the call. PATH
// is not searched, so the first argument must be a path.
pid_t Spawn(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

fs::path PrivateRsyslog::FindTree() {
  std::vector<fs::path> trees;
  if (const char* tree = std::getenv("SYSLOG_INTEROP_DAEMONS")) trees.emplace_back(tree);
  trees.emplace_back(RSYSLOG_DAEMON_TREE);
  trees.emplace_back("/");
  for (const fs::path& tree : trees) {
    if (fs::exists(tree / "usr/sbin/rsyslogd")) return tree;
  }
  return {};
}

PrivateRsyslog::PrivateRsyslog(const fs::path& tree) {
  char pattern[] = "/tmp/syslog-bench-rsyslog-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  folder_ = pattern;
  fs::create_directory(folder_ / "work");
  port_ = FreeTcpPort();
  // The temporary stream closes at the end of this statement, so the configuration is written out
  // before the daemon starts and reads it.
  std::ofstream(folder_ / "rsyslog.conf")
      << "global(workDirectory=\"" << (folder_ / "work").string() << "\")\n"
      << "module(load=\"imtcp\" maxSessions=\"1000\")\n"
      << "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" << port_ << "\")\n"
      << "action(type=\"omfile\" file=\"" << (folder_ / "messages").string() << "\")\n";
  pid_ =
      Spawn({(tree / "usr/sbin/rsyslogd").string(), "-n", "-f", (folder_ / "rsyslog.conf").string(),
             "-i", (folder_ / "rsyslogd.pid").string(), "-M", Modules(tree).string()});
  if (pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The daemon needs time before it listens, so its port is tried every 20 ms. After 10 s
  // listening_ stays false, but pid_ remains for the destructor.
  while (!listening_ && std::chrono::steady_clock::now() < deadline) {
    listening_ = Accepts(port_);
    if (!listening_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PrivateRsyslog::~PrivateRsyslog() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // waitpid gives 0 while the child still runs. One that outlasts 10 s is killed and then waited
    // for, so that it is gone before its folder is removed.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::uint64_t PrivateRsyslog::Lines(const std::string& token) {
  const int fd = ::open((folder_ / "messages").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lines_;
  std::vector<char> chunk(1 << 20);
  ssize_t got = 0;
  // A read may end inside a line. If it brings "ab\ncd", "ab" is tested and "cd" kept; the next
  // read starts at byte 5, and its "e\n" completes "cde", which is then tested once, as a whole.
  while ((got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(readBytes_))) > 0) {
    const auto size = static_cast<std::size_t>(got);
    readBytes_ += size;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if (chunk[i] != '\n') continue;
      unfinished_.append(chunk.data() + start, i - start);
      if (unfinished_.find(token) != std::string::npos) ++lines_;
      unfinished_.clear();
      start = i + 1;
    }
    unfinished_.append(chunk.data() + start, size - start);
  }
  ::close(fd);
  return lines_;
}

std::int64_t PrivateRsyslog::CpuNs() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The name in parentheses may hold spaces; the fields after it are plain.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime stime
  for (int i = 0; i < 11; ++i) fields >> field;
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  // Clock ticks to nanoseconds: at 100 ticks per second, 250 ticks give 2,500,000,000. Multiplying
  // first keeps the fractions of a second.
  return (user + system) * 1'000'000'000LL / sysconf(_SC_CLK_TCK);
}
