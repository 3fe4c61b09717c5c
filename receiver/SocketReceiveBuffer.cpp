#include "SocketReceiveBuffer.h"

#include <sys/socket.h>

void RequestSocketReceiveBuffer(int socket) noexcept {
  const int bytes = kSocketReceiveBufferBytes;
  // SO_RCVBUFFORCE needs CAP_NET_ADMIN; without it SO_RCVBUF is capped by rmem_max.
  if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return;
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}
