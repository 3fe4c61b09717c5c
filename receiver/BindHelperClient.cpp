#include "BindHelperClient.h"

#include <arpa/inet.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BindHelperProtocol.h"

namespace {

// A little more than the helper's own wait, so that its answer to a late
// request still arrives; after that it is killed.
constexpr int kAnswerWaitMilliseconds = kBindHelperWaitMilliseconds + 1000;
constexpr int kMostDescriptors = 4;

class TDescriptor {
 public:
  explicit TDescriptor(int fd = -1) : fd_(fd) {}
  ~TDescriptor() { Reset(); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int SocketOption(int fd, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, name, &value, &length) != 0) return -1;
  return value;
}

bool IsUdpSocketOnPort(int fd, int port) {
  if (SocketOption(fd, SO_DOMAIN) != AF_INET || SocketOption(fd, SO_TYPE) != SOCK_DGRAM) {
    return false;
  }
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;
  return ntohs(local.sin_port) == port;
}

// Starts the helper with `channel` as its standard input, no arguments and
// no environment; posix_spawn is safe beside the program's other threads.
pid_t SpawnHelper(const std::string& path, int channel) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGALRM);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = path;
  char* arguments[] = {program.data(), nullptr};
  char* environment[] = {nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environment) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

bool SendRequest(int channel, const in_addr& address, int port) {
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  const std::string request =
      std::string(kBindHelperVerb) + ' ' + dotted + ' ' + std::to_string(port);
  return ::send(channel, request.data(), request.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(request.size());
}

// Reads the answer; keeps the first descriptor that came with an error
// number of 0 and closes every other one.
bool ReceiveAnswer(int channel, std::int32_t& error, TDescriptor& socket) {
  pollfd wait{channel, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&wait, 1, kAnswerWaitMilliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready != 1) return false;
  iovec part{&error, sizeof error};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t length = ::recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (length < 0) return false;
  std::vector<int> received;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      received.push_back(fd);
    }
  }
  const bool wellFormed = length == sizeof error && (message.msg_flags & MSG_CTRUNC) == 0 &&
                          (error == 0 ? received.size() == 1 : received.empty());
  for (std::size_t i = 0; i < received.size(); ++i) {
    if (wellFormed && i == 0) {
      socket.Reset(received[i]);
    } else {
      ::close(received[i]);
    }
  }
  return wellFormed;
}

// The group's name, or its number when no name is known.
std::string GroupName(gid_t id) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  while (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr ? std::string(found->gr_name) : std::to_string(id);
}

void AwaitEnd(pid_t pid, bool kill) {
  if (kill) ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

const char* InstalledBindHelperPath() { return SYSLOG_BIND_HELPER_PATH; }

bool BindHelperPresent(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

std::string BindHelperGroupToJoin(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  if ((status.st_mode & S_IXGRP) == 0 || ::access(path.c_str(), X_OK) == 0) return {};
  return GroupName(status.st_gid);
}

TBindHelperAnswer AskBindHelper(const std::string& path, const in_addr& address, int port,
                                int fallbackError) {
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return {-1, fallbackError};
  }
  TDescriptor ours(ends[0]);
  TDescriptor theirs(ends[1]);
  const pid_t pid = SpawnHelper(path, theirs.Get());
  theirs.Reset();
  if (pid < 0) return {-1, fallbackError};

  std::int32_t error = 0;
  TDescriptor socket;
  const bool answered =
      SendRequest(ours.Get(), address, port) && ReceiveAnswer(ours.Get(), error, socket);
  AwaitEnd(pid, !answered);
  if (!answered) return {-1, fallbackError};
  if (error != 0) return {-1, error};
  if (!IsUdpSocketOnPort(socket.Get(), port)) return {-1, fallbackError};
  return {socket.Release(), 0};
}
