/*
 * Runs the built bind helper as a child process and gathers its answer, its last capability sets
 * and its exit code into one HelperRun. Exchange drives the sequence: it starts the helper, sends
 * the request, reads the answer, looks into /proc while the ended process is still a zombie, and
 * reaps it last. The other functions find out what a bind does in this process, or run work in a
 * forked child without the low-port capability.
 */
#include "HelperProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Each wait has this limit to itself: an Exchange with a helper that neither answers nor ends
// takes about 90 s, in ReadAnswer, CapabilitiesAtEnd and HelperExitCode in turn.
constexpr int kWaitMilliseconds = 30000;

void DropBindPrivilege() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 splits each 64-bit set into two 32-bit halves, so the kernel fills two elements.
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return;
  // CAP_NET_BIND_SERVICE is number 10, so its bit lies in the low half. The permitted set stays as
  // it was; bind checks the effective one.
  data[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
  syscall(SYS_capset, &header, data);
}

}  // namespace

const char* BuiltBindHelper() { return BIND_HELPER_BUILT; }

// Compared as a whole text, so the order must be that of the lines in /proc, with CapBnd left out
// as in CapabilitiesAtEnd.
const char* const kNoCapabilities =
    "CapInh: 0000000000000000 CapPrm: 0000000000000000 CapEff: 0000000000000000 "
    "CapAmb: 0000000000000000";

void ExpectRefusal(const HelperRun& run, std::int32_t error, int exitCode) {
  EXPECT_TRUE(run.answered);
  EXPECT_EQ(run.capabilities, kNoCapabilities);
  EXPECT_EQ(run.error, error) << std::strerror(run.error);
  EXPECT_EQ(run.socket, -1);
  EXPECT_EQ(run.exitCode, exitCode);
  // `run` is const and keeps the number, so a caller must not close the socket again after this.
  if (run.socket >= 0) close(run.socket);
}

pid_t StartHelper(int channel, const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (channel >= 0) {
    // The duplicate does not inherit close-on-exec, so it outlives the exec while Exchange's own
    // two ends do not.
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  }
  std::vector<std::string> words{BuiltBindHelper()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into `words`, which must be complete by now: a later insertion could move
  // the strings.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* environment[] = {nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, BuiltBindHelper(), &actions, nullptr, argv.data(), environment) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int HelperExitCode(pid_t pid) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this wait may block; it reaps the process.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CapabilitiesAtEnd(pid_t pid) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
  // With WNOHANG, waitid returns 0 also while the process still runs; only a non-zero si_pid tells
  // that it ended. WNOWAIT leaves the reaping to HelperExitCode.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0) {
    if (std::chrono::steady_clock::now() > deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Until it is reaped, the ended process keeps its credentials in /proc.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  std::string sets;
  while (std::getline(status, line)) {
    for (const char* name : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
      if (line.rfind(name, 0) != 0) continue;
      std::istringstream fields(line);
      std::string label;
      std::string value;
      // Extraction drops the tab after the label, so the pair is joined by one space.
      fields >> label >> value;
      sets += (sets.empty() ? "" : " ") + label + ' ' + value;
    }
  }
  return sets;
}

bool ReadAnswer(int channel, HelperRun& run) {
  pollfd wait{channel, POLLIN, 0};
  // A helper that ends without an answer wakes this too, by hanging up; recvmsg then gives 0 bytes
  // and the length check fails.
  if (poll(&wait, 1, kWaitMilliseconds) != 1) return false;
  iovec part{&run.error, sizeof run.error};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Close-on-exec keeps the received socket from leaking into helpers started later.
  const ssize_t length = recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (length != sizeof run.error) return false;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&run.socket, CMSG_DATA(header), sizeof run.socket);
    }
  }
  return true;
}

HelperRun Exchange(const std::string& request, const std::vector<std::string>& arguments) {
  HelperRun run;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return run;
  const pid_t pid = StartHelper(ends[1], arguments);
  // With this copy open, the helper's end would not show as a hang-up and ReadAnswer would wait
  // its full time.
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return run;
  }
  send(ends[0], request.data(), request.size(), MSG_NOSIGNAL);
  run.answered = ReadAnswer(ends[0], run);
  // Must come before HelperExitCode, whose reaping removes the /proc entry.
  run.capabilities = CapabilitiesAtEnd(pid);
  run.exitCode = HelperExitCode(pid);
  close(ends[0]);
  return run;
}

std::string RunWithoutBindPrivilege(const std::function<std::string()>& work) {
  int result[2];
  if (pipe2(result, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    // The drop happens after the fork, so the test process keeps its own capabilities.
    DropBindPrivilege();
    std::string text;
    try {
      text = work();
    } catch (const std::exception& error) {
      text = std::string("exception: ") + error.what();
    } catch (...) {
      text = "exception";
    }
    const ssize_t written = write(result[1], text.data(), text.size());
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // While the parent held a write end, the read loop would never see the end of the data.
  close(result[1]);
  std::string text;
  char buffer[512];
  ssize_t length = 0;
  // Read to the end before waitpid: a child whose text overfills the pipe blocks until someone
  // reads.
  while ((length = read(result[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(length));
  }
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + text;
  return text;
}

int OwnBindError(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // errno is taken before close, which may change it.
  const int error =
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  close(fd);
  return error;
}

sockaddr_storage SocketAddress(int family, const std::string& text, int port) {
  sockaddr_storage storage{};
  const auto network = htons(static_cast<std::uint16_t>(port));
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    v4.sin_port = network;
    inet_pton(AF_INET, text.c_str(), &v4.sin_addr);
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = network;
    inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr);
  }
  return storage;
}

int OwnBindError(int family, int type, const std::string& address, int port) {
  const int fd = socket(family, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int on = 1;
  // Without this, an IPv6 wildcard address would claim the IPv4 port as well and could fail
  // because of an IPv4 socket.
  if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (type == SOCK_STREAM) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_storage local = SocketAddress(family, address, port);
  const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  const int error = bind(fd, reinterpret_cast<const sockaddr*>(&local), length) == 0 ? 0 : errno;
  close(fd);
  return error;
}
