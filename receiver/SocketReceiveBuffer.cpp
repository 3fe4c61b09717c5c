/*
 * Asks the system for a socket's receive buffer and reads back what it granted and dropped.
 * Failures never raise: they show only in the values returned.
 */
#include "SocketReceiveBuffer.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <array>

void RequestSocketReceiveBuffer(int socket, int bytes) noexcept {
  // SO_RCVBUFFORCE needs CAP_NET_ADMIN; without it SO_RCVBUF is capped by rmem_max.
  if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return;
  // The result is ignored on purpose; GrantedSocketReceiveBuffer tells what was obtained.
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int GrantedSocketReceiveBuffer(int socket) noexcept {
  int bytes = 0;
  socklen_t length = sizeof bytes;
  if (getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) return 0;
  return bytes;
}

std::optional<std::uint32_t> SocketDropCount(int socket) noexcept {
  std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
  socklen_t length = sizeof memory;
  if (getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory.data(), &length) != 0) return std::nullopt;
  // A kernel that reports fewer fields leaves the drop field at its initial zero, which must not
  // pass for a count.
  if (length < (SK_MEMINFO_DROPS + 1) * sizeof(std::uint32_t)) return std::nullopt;
  return memory[SK_MEMINFO_DROPS];
}
