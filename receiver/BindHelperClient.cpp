/*
 * Obtains a bound socket from a separate helper program. AskBindHelper writes the request as text,
 * starts the helper with one end of a socket pair as its standard input, and reads back an error
 * number and, on success, the socket's descriptor. The helper process is awaited before the answer
 * is judged, and the socket is checked against the request before the caller gets it. When the
 * exchange itself fails, the caller's fallbackError is returned; an error number sent by the
 * helper is passed on.
 */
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
// Room for more than the one descriptor expected, so that surplus ones can be received and closed.
constexpr int kMostDescriptors = 4;

// Sole owner of a file descriptor, which it closes when destroyed; -1 means it holds none. Copying
// is forbidden because two owners would close the same number twice.
class TDescriptor {
 public:
  explicit TDescriptor(int fd = -1) : fd_(fd) {}
  ~TDescriptor() { Reset(); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }
  // Gives up ownership without closing; from here on the caller must close it.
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

// Returns -1 on failure, which matches none of the values IsSocketAskedFor compares with, so a
// failed query counts as a mismatch.
int SocketOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(fd, level, name, &value, &length) != 0) return -1;
  return value;
}

// The port of an IPv4 or IPv6 address, -1 for any other family.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

// What the helper was asked for: that family, type and port, plain UDP or
// TCP, and an IPv6 socket for IPv6 alone.
bool IsSocketAskedFor(int fd, int family, int type, int port) {
  // Types other than these two never get here, because RequestText gives no request for them.
  const int protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
  if (SocketOption(fd, SOL_SOCKET, SO_DOMAIN) != family ||
      SocketOption(fd, SOL_SOCKET, SO_TYPE) != type ||
      SocketOption(fd, SOL_SOCKET, SO_PROTOCOL) != protocol) {
    return false;
  }
  if (family == AF_INET6 && SocketOption(fd, IPPROTO_IPV6, IPV6_V6ONLY) != 1) return false;
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;
  return local.ss_family == family && PortOf(local) == port;
}

// Starts the helper with `channel` as its standard input, no arguments and
// no environment; posix_spawn is safe beside the program's other threads.
pid_t SpawnHelper(const std::string& path, int channel) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The copy made by dup2 is not close-on-exec, so the helper keeps it as standard input, while
  // the original ends of the pair close when it starts.
  posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
  sigset_t signals;
  sigemptyset(&signals);
  // Blocked and ignored signals are inherited across the start of a program. The still empty set
  // is stored first as the mask, so nothing is blocked; only then is it filled with the signals to
  // be reset to their default action. The order matters because one variable serves both.
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGALRM);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = path;
  char* arguments[] = {program.data(), nullptr};
  char* environment[] = {nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number, and the pid is not to be relied on after a failure, so
  // it is set to -1 again.
  if (posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environment) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// "bind udp|tcp ADDRESS PORT" with the address as inet_ntop writes it; empty
// for what the helper cannot be asked for (a scope id cannot be written).
std::string RequestText(const sockaddr_storage& address, int type) {
  const char* transport = type == SOCK_DGRAM    ? kBindHelperUdp
                          : type == SOCK_STREAM ? kBindHelperTcp
                                                : nullptr;
  // Starts out empty and stays so for another family or a scoped IPv6 address, which the test
  // below turns into an empty request.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (v6.sin6_scope_id == 0) inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
  }
  if (transport == nullptr || text[0] == '\0') return {};
  return std::string(kBindHelperVerb) + ' ' + transport + ' ' + text + ' ' +
         std::to_string(PortOf(address));
}

bool SendRequest(int channel, const std::string& request) {
  // The channel keeps message boundaries, so the request goes out as one message. MSG_NOSIGNAL
  // makes a helper that has already ended show up as an error instead of a SIGPIPE in this
  // program.
  return ::send(channel, request.data(), request.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(request.size());
}

// Reads the answer; keeps the first descriptor that came with an error
// number of 0 and closes every other one.
bool ReceiveAnswer(int channel, std::int32_t& error, TDescriptor& socket) {
  pollfd wait{channel, POLLIN, 0};
  int ready = 0;
  do {
    // An interrupted poll starts again with the full wait.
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
  // MSG_CMSG_CLOEXEC marks received descriptors at once, so a program started by another thread at
  // this moment does not inherit them. If the helper ended without an answer the length is 0,
  // which fails the check below.
  const ssize_t length = ::recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (length < 0) return false;
  // The kernel has already opened these descriptors in this process, so all are gathered first
  // and, even after a malformed answer, closed.
  std::vector<int> received;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // The header's length includes the header itself; with 4-byte ints, 8 bytes of data mean two
    // descriptors.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      received.push_back(fd);
    }
  }
  // Error 0 must come with exactly one descriptor, any other number with none. MSG_CTRUNC means
  // that some control data did not fit.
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
  // ERANGE means the entry did not fit; the buffer doubles from 16384 up to 1048576 bytes before
  // the number is used instead.
  while (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr ? std::string(found->gr_name) : std::to_string(id);
}

// Collects the child's exit status so that no zombie remains. Without `kill` it waits for the
// helper to end by itself.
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

// Names a group only when joining it could help: the file is executable for its group but not for
// this user. With mode 0750, a user who is neither the owner nor in the group gets the group's
// name; one who can already run the file gets an empty text.
std::string BindHelperGroupToJoin(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  if ((status.st_mode & S_IXGRP) == 0 || ::access(path.c_str(), X_OK) == 0) return {};
  return GroupName(status.st_gid);
}

TBindHelperAnswer AskBindHelper(const std::string& path, const sockaddr_storage& address, int type,
                                int fallbackError) {
  const std::string request = RequestText(address, type);
  if (request.empty()) return {-1, fallbackError};
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return {-1, fallbackError};
  }
  TDescriptor ours(ends[0]);
  TDescriptor theirs(ends[1]);
  const pid_t pid = SpawnHelper(path, theirs.Get());
  // With this copy closed, the helper holds the only other end, so its exit wakes the poll in
  // ReceiveAnswer at once instead of after the full wait.
  theirs.Reset();
  if (pid < 0) return {-1, fallbackError};

  std::int32_t error = 0;
  TDescriptor socket;
  const bool answered =
      SendRequest(ours.Get(), request) && ReceiveAnswer(ours.Get(), error, socket);
  // A helper that gave no proper answer might not end by itself, so it is killed before the wait.
  AwaitEnd(pid, !answered);
  if (!answered) return {-1, fallbackError};
  if (error != 0) return {-1, error};
  // On a mismatch the TDescriptor closes the socket on return.
  if (!IsSocketAskedFor(socket.Get(), address.ss_family, type, PortOf(address))) {
    return {-1, fallbackError};
  }
  // The caller now owns the socket and must close it.
  return {socket.Release(), 0};
}

TBindHelperAnswer AskBindHelper(const std::string& path, const in_addr& address, int port,
                                int fallbackError) {
  // Checked before the cast to 16 bits, which would turn 65536 into port 0.
  if (port < 0 || port > 65535) return {-1, fallbackError};
  sockaddr_storage storage{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  v4.sin_family = AF_INET;
  v4.sin_addr = address;
  v4.sin_port = htons(static_cast<std::uint16_t>(port));
  return AskBindHelper(path, storage, SOCK_DGRAM, fallbackError);
}
