/* Stands in for the bind helper and answers a request "bind udp|tcp ADDRESS
 * PORT" with a socket that is wrong in one way, named by the last word of the
 * file name it was started under (its caller passes the path as argv[0]):
 *   right           what was asked for (a port of 1024 up needs no privilege)
 *   wrong-family    the other family's loopback
 *   wrong-type      the other type
 *   wrong-port      the next port
 *   dual-stack      an IPv6 socket that takes IPv4 too
 * Where its bind fails, it answers bind's error number without a socket. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int Bind(int family, int type, const char* address, int port, int v6only) {
  const int fd = socket(family, type | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_storage local;
  memset(&local, 0, sizeof local);
  socklen_t length = sizeof(struct sockaddr_in);
  if (family == AF_INET) {
    struct sockaddr_in* v4 = (struct sockaddr_in*)&local;
    v4->sin_family = AF_INET;
    v4->sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, address, &v4->sin_addr);
  } else {
    struct sockaddr_in6* v6 = (struct sockaddr_in6*)&local;
    const int only = v6only;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons((uint16_t)port);
    inet_pton(AF_INET6, address, &v6->sin6_addr);
    length = sizeof(struct sockaddr_in6);
  }
  if (bind(fd, (const struct sockaddr*)&local, length) != 0) return -1;
  if (type == SOCK_STREAM) listen(fd, 8);
  return fd;
}

int main(int argc, char** argv) {
  (void)argc;
  const char* slash = strrchr(argv[0], '/');
  const char* mode = slash != NULL ? slash + 1 : argv[0];
  char request[128] = {0};
  if (read(0, request, sizeof request - 1) <= 0) return 1;
  char transport[8];
  char address[64];
  int port = 0;
  if (sscanf(request, "bind %7s %63s %d", transport, address, &port) != 3) return 1;
  int family = strchr(address, ':') != NULL ? AF_INET6 : AF_INET;
  int type = strcmp(transport, "tcp") == 0 ? SOCK_STREAM : SOCK_DGRAM;
  int v6only = 1;
  if (strcmp(mode, "wrong-family") == 0) {
    family = family == AF_INET ? AF_INET6 : AF_INET;
    strcpy(address, family == AF_INET ? "127.0.0.1" : "::1");
  }
  if (strcmp(mode, "wrong-type") == 0) type = type == SOCK_DGRAM ? SOCK_STREAM : SOCK_DGRAM;
  if (strcmp(mode, "wrong-port") == 0) ++port;
  if (strcmp(mode, "dual-stack") == 0) v6only = 0;
  const int fd = Bind(family, type, address, port, v6only);
  int32_t error = fd < 0 ? errno : 0;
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
  return sendmsg(0, &message, MSG_NOSIGNAL) == (ssize_t)sizeof error ? 0 : 1;
}
