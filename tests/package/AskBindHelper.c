/* Asks the bind helper at argv[1] for port argv[2] as the program does: UDP
 * on 0.0.0.0 with the older request "bind 0.0.0.0 PORT", or with argv[3] and
 * argv[4] the request "bind TRANSPORT ADDRESS PORT". Prints
 * "refused <errno> exit <code>", or "granted exit <code> send <errno>
 * <capability sets>" for a UDP socket: what a send from the socket handed
 * over gave (0 if it went out), and the helper's capability sets as it ended,
 * read from /proc before it is reaped. For a TCP socket "send <errno>" is
 * "connect failed" when it could connect out neither as handed over nor
 * after a disconnect, "connect made" otherwise. */
#define _GNU_SOURCE
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

static int SocketFamily(int fd) {
  int family = -1;
  socklen_t length = sizeof family;
  getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &family, &length);
  return family;
}

static int SocketType(int fd) {
  int type = -1;
  socklen_t length = sizeof type;
  getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
  return type;
}

/* The discard port of loopback in the socket's family. */
static socklen_t DiscardAddress(int fd, struct sockaddr_storage* to) {
  memset(to, 0, sizeof *to);
  if (SocketFamily(fd) == AF_INET6) {
    struct sockaddr_in6* v6 = (struct sockaddr_in6*)to;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(9);
    v6->sin6_addr = in6addr_loopback;
    return sizeof *v6;
  }
  struct sockaddr_in* v4 = (struct sockaddr_in*)to;
  v4->sin_family = AF_INET;
  v4->sin_port = htons(9);
  v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sizeof *v4;
}

/* The error a datagram sent from `fd` to the discard port of loopback met. */
static int SendError(int fd) {
  struct sockaddr_storage to;
  const socklen_t length = DiscardAddress(fd, &to);
  if (sendto(fd, "x", 1, MSG_NOSIGNAL, (const struct sockaddr*)&to, length) == 1) return 0;
  return errno;
}

/* Whether `fd` opens a connection to loopback, as handed over or after a
 * disconnect: whatever listens there or not, a connection refused shows
 * that a SYN went out from the port. */
static int CanConnect(int fd) {
  struct sockaddr_storage to;
  const socklen_t length = DiscardAddress(fd, &to);
  if (connect(fd, (const struct sockaddr*)&to, length) == 0 || errno == ECONNREFUSED) return 1;
  const struct sockaddr unspecified = {.sa_family = AF_UNSPEC};
  connect(fd, &unspecified, sizeof unspecified);
  return connect(fd, (const struct sockaddr*)&to, length) == 0 || errno == ECONNREFUSED;
}

/* Prints " CapPrm=... CapEff=..." and the like for the ended process `pid`,
 * which is not reaped yet and so keeps its credentials in /proc. */
static void PrintCapabilitiesAtEnd(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return;
  char line[256];
  while (fgets(line, sizeof line, status) != NULL) {
    char name[16];
    char value[32];
    if (sscanf(line, "Cap%15[A-Za-z]: %31s", name, value) == 2 && strcmp(name, "Bnd") != 0) {
      printf(" Cap%s=%s", name, value);
    }
  }
  fclose(status);
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: %s HELPER PORT [udp|tcp ADDRESS]\n", argv[0]);
    return 2;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  char* arguments[] = {argv[1], NULL};
  char* environment[] = {NULL};
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[1], &actions, NULL, arguments, environment);
  close(ends[1]);
  if (spawned != 0) {
    printf("refused %d (cannot run the helper: %s)\n", spawned, strerror(spawned));
    return 1;
  }
  char request[64];
  const int length =
      argc == 3 ? snprintf(request, sizeof request, "bind 0.0.0.0 %s", argv[2])
                : snprintf(request, sizeof request, "bind %s %s %s", argv[3], argv[4], argv[2]);
  send(ends[0], request, (size_t)length, MSG_NOSIGNAL);
  struct pollfd wait = {.fd = ends[0], .events = POLLIN};
  int32_t error = -1;
  char control[CMSG_SPACE(sizeof(int))];
  struct iovec part = {.iov_base = &error, .iov_len = sizeof error};
  struct msghdr message = {
      .msg_iov = &part, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
  ssize_t got = -1;
  if (poll(&wait, 1, 15000) == 1) got = recvmsg(ends[0], &message, 0);
  struct cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : NULL;
  if (got == sizeof error && error == 0 && header != NULL && header->cmsg_type == SCM_RIGHTS) {
    int fd;
    memcpy(&fd, CMSG_DATA(header), sizeof fd);
    siginfo_t end = {0};
    waitid(P_PID, (id_t)pid, &end, WEXITED | WNOWAIT);
    printf("granted exit %d", end.si_code == CLD_EXITED ? end.si_status : -1);
    if (SocketType(fd) == SOCK_STREAM) {
      printf(" connect %s", CanConnect(fd) ? "made" : "failed");
    } else {
      printf(" send %d", SendError(fd));
    }
    PrintCapabilitiesAtEnd(pid);
    printf("\n");
    waitpid(pid, NULL, 0);
    return 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  printf("refused %d exit %d\n", got == sizeof error ? error : -1, code);
  return 1;
}
