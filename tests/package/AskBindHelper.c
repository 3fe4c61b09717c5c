/* Asks the bind helper at argv[1] for UDP port argv[2] on 0.0.0.0, as the
 * program does, and prints "granted" or "refused <errno> exit <code>". */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
  int status = 0;
  waitpid(pid, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  struct cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : NULL;
  if (got == sizeof error && error == 0 && header != NULL && header->cmsg_type == SCM_RIGHTS) {
    printf("granted exit %d\n", code);
    return 0;
  }
  printf("refused %d exit %d\n", got == sizeof error ? error : -1, code);
  return 1;
}
