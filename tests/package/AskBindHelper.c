/* Asks the bind helper at argv[1] for UDP port argv[2] on 0.0.0.0, as the
 * program does, and prints "refused <errno> exit <code>", or
 * "granted exit <code> send <errno> <capability sets>": what a send from the
 * socket handed over gave (0 if it went out), and the helper's capability
 * sets as it ended, read from /proc before it is reaped. */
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

/* The error a datagram sent from `fd` to the discard port of 127.0.0.1 met. */
static int SendError(int fd) {
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(9)};
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sendto(fd, "x", 1, MSG_NOSIGNAL, (const struct sockaddr*)&to, sizeof to) == 1) return 0;
  return errno;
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
  if (argc != 3) {
    fprintf(stderr, "usage: %s HELPER PORT\n", argv[0]);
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
  const int length = snprintf(request, sizeof request, "bind 0.0.0.0 %s", argv[2]);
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
    const int sendError = SendError(fd);
    siginfo_t end = {0};
    waitid(P_PID, (id_t)pid, &end, WEXITED | WNOWAIT);
    printf("granted exit %d send %d", end.si_code == CLD_EXITED ? end.si_status : -1, sendError);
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
