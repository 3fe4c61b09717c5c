/* Binds UDP port 514 for the syslog window and hands the socket over.
 *
 * The only file of the package that holds cap_net_bind_service, so it does
 * as little as it can: no environment, no file, no library beyond libc, one
 * request, one socket, exit. The capability is permitted only; it is
 * effective for the bind alone, and every capability is gone before any
 * answer. The socket handed over cannot send. See BindHelperProtocol.h for
 * the exchange. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sysexits.h>
#include <unistd.h>

#include "BindHelperProtocol.h"

enum { kChannel = 0 }; /* the caller's end of the UNIX socket is standard input */

static void ClearEnvironment(void) {
  static char* none[] = {NULL};
  clearenv();
  environ = none;
}

/* Only the channel and the standard descriptors stay open. */
static void CloseStrayDescriptors(void) {
  if (close_range(3, ~0U, 0) == 0) return;
  struct rlimit limit;
  rlim_t highest = 65536;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < highest) highest = limit.rlim_cur;
  for (rlim_t fd = 3; fd < highest; ++fd) close((int)fd);
}

/* A caller that stops reading or dies cannot keep us: broken pipes are
 * errors, and the alarm ends the process whatever it waits for. */
static void BoundLifetime(void) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, NULL);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGALRM, SIG_DFL);
  alarm(kBindHelperLifetimeSeconds);
}

static int SocketOption(int fd, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, name, &value, &length) != 0) return -1;
  return value;
}

/* The channel must be a connected UNIX sequenced-packet socket: anything else
 * (closed, a file, a pipe, a network socket) gets no answer at all. */
static int ChannelIsUsable(void) {
  struct stat status;
  if (fstat(kChannel, &status) != 0 || !S_ISSOCK(status.st_mode)) return 0;
  return SocketOption(kChannel, SO_DOMAIN) == AF_UNIX &&
         SocketOption(kChannel, SO_TYPE) == SOCK_SEQPACKET;
}

/* Reads the one request; -1 when it does not come in time, the caller went
 * away, or it came with descriptors or cut short. */
static ssize_t ReceiveRequest(char* request, size_t size) {
  struct pollfd wait = {.fd = kChannel, .events = POLLIN};
  if (poll(&wait, 1, kBindHelperWaitMilliseconds) != 1) return -1;
  struct iovec part = {.iov_base = request, .iov_len = size};
  /* No room for control data: descriptors sent along are closed by the
   * kernel and mark the request as cut (MSG_CTRUNC). */
  struct msghdr message = {.msg_iov = &part, .msg_iovlen = 1};
  const ssize_t length = recvmsg(kChannel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (length <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return -1;
  return length;
}

/* "0" to "65535" without leading zeros or signs; -1 otherwise. */
static long ParsePort(const char* text, size_t length) {
  if (length == 0 || length > 5 || (text[0] == '0' && length > 1)) return -1;
  long port = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    port = port * 10 + (text[i] - '0');
  }
  return port <= 65535 ? port : -1;
}

/* "bind A.B.C.D PORT" exactly; 0 on success. */
static int ParseRequest(const char* request, size_t length, struct in_addr* address, long* port) {
  static const char verb[] = kBindHelperVerb " ";
  const size_t verbLength = sizeof verb - 1;
  if (length <= verbLength || memcmp(request, verb, verbLength) != 0) return -1;
  const char* text = request + verbLength;
  const char* end = request + length;
  const char* space = memchr(text, ' ', (size_t)(end - text));
  if (space == NULL || space - text > INET_ADDRSTRLEN - 1) return -1;
  char dotted[INET_ADDRSTRLEN] = {0};
  memcpy(dotted, text, (size_t)(space - text));
  if (strlen(dotted) != (size_t)(space - text)) return -1; /* a NUL inside */
  if (inet_pton(AF_INET, dotted, address) != 1) return -1;
  *port = ParsePort(space + 1, (size_t)(end - space - 1));
  return *port < 0 ? -1 : 0;
}

/* The any-address, the loopback network, or an address of an interface. */
static int AddressIsLocal(struct in_addr address, int* error) {
  const uint32_t host = ntohl(address.s_addr);
  if (host == INADDR_ANY || (host >> 24) == 127) return 1;
  struct ifaddrs* interfaces = NULL;
  if (getifaddrs(&interfaces) != 0) {
    *error = errno;
    return 0;
  }
  int found = 0;
  for (const struct ifaddrs* item = interfaces; item != NULL && !found; item = item->ifa_next) {
    if (item->ifa_addr == NULL || item->ifa_addr->sa_family != AF_INET) continue;
    struct sockaddr_in local;
    memcpy(&local, item->ifa_addr, sizeof local);
    found = local.sin_addr.s_addr == address.s_addr;
  }
  freeifaddrs(interfaces);
  if (!found) *error = EADDRNOTAVAIL; /* what bind itself says */
  return found;
}

/* The capability sets as the kernel takes them: two words of each. */
typedef struct __user_cap_data_struct CapabilitySets[_LINUX_CAPABILITY_U32S_3];

static int GetCapabilities(CapabilitySets sets) {
  struct __user_cap_header_struct header = {.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  return (int)syscall(SYS_capget, &header, sets);
}

static int SetCapabilities(CapabilitySets sets) {
  struct __user_cap_header_struct header = {.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  return (int)syscall(SYS_capset, &header, sets);
}

static const uint32_t kBindCapability = 1u << CAP_NET_BIND_SERVICE; /* in word 0 */

/* Keeps at most the capability to bind low ports, and that only permitted,
 * not effective: the file grants it permitted only, and a caller that is
 * root gets no more than that either. */
static int KeepOnlyBindPermitted(void) {
  CapabilitySets sets;
  if (GetCapabilities(sets) != 0) return -1;
  const uint32_t permitted = sets[0].permitted & kBindCapability;
  memset(sets, 0, sizeof(CapabilitySets));
  sets[0].permitted = permitted;
  return SetCapabilities(sets);
}

/* Makes the permitted capability effective for the bind alone. Without it
 * the bind itself fails, with the error an ordinary bind gives. */
static void RaiseBindCapability(void) {
  CapabilitySets sets;
  if (GetCapabilities(sets) != 0) return;
  sets[0].effective = sets[0].permitted & kBindCapability;
  SetCapabilities(sets);
}

/* Empties every set, permitted too, so that nothing the process does after
 * the bind can use a capability again; checked, since the socket must not be
 * handed over otherwise. */
static int DropAllCapabilities(void) {
  CapabilitySets sets;
  memset(sets, 0, sizeof(CapabilitySets));
  if (SetCapabilities(sets) != 0 || GetCapabilities(sets) != 0) return -1;
  for (int word = 0; word < _LINUX_CAPABILITY_U32S_3; ++word) {
    if (sets[word].effective != 0 || sets[word].permitted != 0 || sets[word].inheritable != 0) {
      return -1;
    }
  }
  return 0;
}

/* The program sets no option that must come before bind; every other option
 * it sets itself once it holds the socket. */
static int BindSocket(struct in_addr address, int* error) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct sockaddr_in local = {.sin_family = AF_INET, .sin_port = htons(kBindHelperPort)};
  local.sin_addr = address;
  RaiseBindCapability();
  const int bound = bind(fd, (const struct sockaddr*)&local, sizeof local);
  const int bindError = errno;
  if (DropAllCapabilities() != 0 || bound != 0) {
    *error = bound != 0 ? bindError : EPERM;
    close(fd);
    return -1;
  }
  /* The port is for receiving: nothing can be sent from it, even after a
   * connect. On a socket without a peer this reports ENOTCONN, yet it takes
   * effect all the same. */
  shutdown(fd, SHUT_WR);
  return fd;
}

/* The error number, with the socket attached when it is 0. */
static int Reply(int32_t error, int fd) {
  struct iovec part = {.iov_base = &error, .iov_len = sizeof error};
  union {
    char buffer[CMSG_SPACE(sizeof(int))];
    struct cmsghdr align;
  } control;
  memset(&control, 0, sizeof control);
  struct msghdr message = {.msg_iov = &part, .msg_iovlen = 1};
  if (fd >= 0) {
    message.msg_control = control.buffer;
    message.msg_controllen = sizeof control.buffer;
    struct cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  return sendmsg(kChannel, &message, MSG_NOSIGNAL | MSG_DONTWAIT) == (ssize_t)sizeof error ? 0 : -1;
}

/* No answer leaves while a capability is still held. */
static int Refuse(int32_t error, int exitCode) {
  if (DropAllCapabilities() != 0) return EX_OSERR;
  return Reply(error, -1) == 0 ? exitCode : EX_IOERR;
}

int main(int argc, char** argv) {
  (void)argv;
  ClearEnvironment();
  CloseStrayDescriptors();
  if (KeepOnlyBindPermitted() != 0) return EX_OSERR;
  BoundLifetime();
  if (!ChannelIsUsable()) return EX_IOERR;

  /* The request is read before any answer: a caller still sending it when
   * an early refusal closed the channel might lose that refusal. */
  char request[kBindHelperRequestMax];
  const ssize_t length = ReceiveRequest(request, sizeof request);
  if (length < 0) return EX_IOERR;
  if (argc > 1) return Refuse(EINVAL, EX_USAGE);
  struct in_addr address;
  long port = 0;
  if (ParseRequest(request, (size_t)length, &address, &port) != 0) {
    return Refuse(EINVAL, EX_USAGE);
  }
  if (port != kBindHelperPort) return Refuse(EACCES, EX_NOPERM);
  int error = 0;
  if (!AddressIsLocal(address, &error)) return Refuse(error, EX_NOPERM);
  const int fd = BindSocket(address, &error);
  if (fd < 0) return Refuse(error, EX_OSERR);
  return Reply(0, fd) == 0 ? EX_OK : EX_IOERR;
}
