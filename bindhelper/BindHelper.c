/* Binds UDP or TCP port 514, IPv4 or IPv6, for the syslog window and hands
 * the socket over.
 *
 * The only file of the package that holds cap_net_bind_service, so it does
 * as little as it can: no environment, no file, no library beyond libc, one
 * request, one socket, exit. The capability is permitted only; it is
 * effective for the bind alone, and every capability is gone before any
 * answer. The socket handed over cannot send from the port of its own
 * accord: a UDP one has its sending side shut down, a TCP one listens. See
 * BindHelperProtocol.h for the exchange. */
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

/* What a request asks for. */
typedef struct {
  int family; /* AF_INET or AF_INET6 */
  int type;   /* SOCK_DGRAM or SOCK_STREAM */
  long port;
  struct in_addr v4;
  struct in6_addr v6;
} BindRequest;

typedef struct {
  const char* text;
  size_t length;
} Word;

enum { kMostWords = 4 };

/* Splits at single spaces; -1 when a word would be empty (a leading,
 * trailing or doubled space) or there are too many. */
static int SplitWords(const char* request, size_t length, Word words[kMostWords]) {
  const char* start = request;
  const char* end = request + length;
  for (int count = 0; count < kMostWords; ++count) {
    const char* space = memchr(start, ' ', (size_t)(end - start));
    const char* stop = space != NULL ? space : end;
    if (stop == start) return -1;
    words[count].text = start;
    words[count].length = (size_t)(stop - start);
    if (space == NULL) return count + 1;
    start = space + 1;
  }
  return -1;
}

static int WordIs(Word word, const char* text) {
  return word.length == strlen(text) && memcmp(word.text, text, word.length) == 0;
}

/* An IPv4 address, or with `allowIPv6` an IPv6 one, spelt exactly as
 * inet_ntop spells it, so that each address has one text only. IPv4-mapped
 * and IPv4-compatible IPv6 addresses are IPv4 addresses in disguise, and a
 * scope id ("%eth0") is no part of an address: all refused. 0 on success. */
static int ParseAddress(Word word, int allowIPv6, BindRequest* wanted) {
  char text[INET6_ADDRSTRLEN] = {0};
  char canonical[INET6_ADDRSTRLEN] = {0};
  if (word.length >= sizeof text) return -1;
  memcpy(text, word.text, word.length);
  if (strlen(text) != word.length) return -1; /* a NUL inside */
  const void* address = NULL;
  if (inet_pton(AF_INET, text, &wanted->v4) == 1) {
    wanted->family = AF_INET;
    address = &wanted->v4;
  } else if (allowIPv6 && inet_pton(AF_INET6, text, &wanted->v6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&wanted->v6) || IN6_IS_ADDR_V4COMPAT(&wanted->v6)) return -1;
    wanted->family = AF_INET6;
    address = &wanted->v6;
  } else {
    return -1;
  }
  if (inet_ntop(wanted->family, address, canonical, sizeof canonical) == NULL) return -1;
  return strcmp(text, canonical) == 0 ? 0 : -1;
}

/* "bind udp|tcp ADDRESS PORT", or the older "bind A.B.C.D PORT" for UDP over
 * IPv4, exactly; 0 on success. */
static int ParseRequest(const char* request, size_t length, BindRequest* wanted) {
  Word words[kMostWords];
  const int count = SplitWords(request, length, words);
  if (count < 3 || !WordIs(words[0], kBindHelperVerb)) return -1;
  wanted->type = SOCK_DGRAM;
  if (count == 4) {
    if (WordIs(words[1], kBindHelperTcp)) {
      wanted->type = SOCK_STREAM;
    } else if (!WordIs(words[1], kBindHelperUdp)) {
      return -1;
    }
  }
  if (ParseAddress(words[count - 2], count == 4, wanted) != 0) return -1;
  wanted->port = ParsePort(words[count - 1].text, words[count - 1].length);
  return wanted->port < 0 ? -1 : 0;
}

/* Whether an address of an interface is the one wanted. A link-local IPv6
 * address is listed with its interface's scope id, which a request cannot
 * name and without which it cannot be bound: it never matches. */
static int IsInterfaceAddress(const struct sockaddr* item, const BindRequest* wanted) {
  if (item == NULL || item->sa_family != wanted->family) return 0;
  if (wanted->family == AF_INET) {
    struct sockaddr_in local;
    memcpy(&local, item, sizeof local);
    return local.sin_addr.s_addr == wanted->v4.s_addr;
  }
  struct sockaddr_in6 local;
  memcpy(&local, item, sizeof local);
  return local.sin6_scope_id == 0 && IN6_ARE_ADDR_EQUAL(&local.sin6_addr, &wanted->v6);
}

/* The any-address, loopback, or an address of an interface. */
static int AddressIsLocal(const BindRequest* wanted, int* error) {
  if (wanted->family == AF_INET) {
    const uint32_t host = ntohl(wanted->v4.s_addr);
    if (host == INADDR_ANY || (host >> 24) == 127) return 1;
  } else if (IN6_IS_ADDR_UNSPECIFIED(&wanted->v6) || IN6_IS_ADDR_LOOPBACK(&wanted->v6)) {
    return 1;
  }
  struct ifaddrs* interfaces = NULL;
  if (getifaddrs(&interfaces) != 0) {
    *error = errno;
    return 0;
  }
  int found = 0;
  for (const struct ifaddrs* item = interfaces; item != NULL && !found; item = item->ifa_next) {
    found = IsInterfaceAddress(item->ifa_addr, wanted);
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

static int SetOption(int fd, int level, int name) {
  const int on = 1;
  return setsockopt(fd, level, name, &on, sizeof on);
}

/* The options that must come before bind: IPv6 alone on an IPv6 socket, so
 * that IPv4 keeps its own; and for TCP what every server sets, so that the
 * port can be bound again while old connections linger. The program sets
 * every other option itself once it holds the socket. */
static int PrepareSocket(int fd, const BindRequest* wanted) {
  if (wanted->family == AF_INET6 && SetOption(fd, IPPROTO_IPV6, IPV6_V6ONLY) != 0) return -1;
  if (wanted->type == SOCK_STREAM && SetOption(fd, SOL_SOCKET, SO_REUSEADDR) != 0) return -1;
  return 0;
}

/* Binds with the capability effective for the bind alone; every capability
 * is gone when this returns 0. */
static int BindWithCapability(int fd, const BindRequest* wanted, int* error) {
  struct sockaddr_in v4 = {.sin_family = AF_INET, .sin_port = htons(kBindHelperPort)};
  struct sockaddr_in6 v6 = {.sin6_family = AF_INET6, .sin6_port = htons(kBindHelperPort)};
  v4.sin_addr = wanted->v4;
  v6.sin6_addr = wanted->v6;
  const int isV4 = wanted->family == AF_INET;
  RaiseBindCapability();
  const int bound = isV4 ? bind(fd, (const struct sockaddr*)&v4, sizeof v4)
                         : bind(fd, (const struct sockaddr*)&v6, sizeof v6);
  const int bindError = errno;
  if (DropAllCapabilities() != 0 || bound != 0) {
    *error = bound != 0 ? bindError : EPERM;
    return -1;
  }
  return 0;
}

/* The socket handed over cannot send from the port of its own accord. A UDP
 * one has its sending side shut down, even after a connect; on a socket
 * without a peer this reports ENOTCONN, yet it takes effect all the same. A
 * bound TCP socket could connect out from the port, which other hosts may
 * trust as a privileged one, and shutting it down would not stop that; a
 * listening one never connects, not even after it stops listening. */
static int LimitToReceiving(int fd, const BindRequest* wanted, int* error) {
  if (wanted->type == SOCK_DGRAM) {
    shutdown(fd, SHUT_WR);
    return 0;
  }
  if (listen(fd, SOMAXCONN) == 0) return 0;
  *error = errno;
  return -1;
}

static int BindSocket(const BindRequest* wanted, int* error) {
  const int protocol = wanted->type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
  const int fd = socket(wanted->family, wanted->type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (PrepareSocket(fd, wanted) != 0) {
    *error = errno;
  } else if (BindWithCapability(fd, wanted, error) == 0 &&
             LimitToReceiving(fd, wanted, error) == 0) {
    return fd;
  }
  close(fd);
  return -1;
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
  BindRequest wanted;
  memset(&wanted, 0, sizeof wanted);
  if (ParseRequest(request, (size_t)length, &wanted) != 0) return Refuse(EINVAL, EX_USAGE);
  if (wanted.port != kBindHelperPort) return Refuse(EACCES, EX_NOPERM);
  int error = 0;
  if (!AddressIsLocal(&wanted, &error)) return Refuse(error, EX_NOPERM);
  const int fd = BindSocket(&wanted, &error);
  if (fd < 0) return Refuse(error, EX_OSERR);
  return Reply(0, fd) == 0 ? EX_OK : EX_IOERR;
}
