/*
 * Carries one socket at a time, with its stream state started anew at each Open, so that one
 * object serves connection after connection.
 */
#include "TcpConnection.h"

#include <unistd.h>

void TTcpConnection::Open(int socket, const sockaddr_storage& peer, TIdSocketHandle& listener) {
  Close();
  socket_ = socket;
  peer_ = peer;
  listener_ = &listener;
  splitter_.Reset();
  shortenedTaken_ = 0;
}

void TTcpConnection::Close() noexcept {
  if (socket_ < 0) return;
  ::close(socket_);
  // Marks it closed, so a second Close, as from the destructor, cannot hit a descriptor number the
  // system has since given out again.
  socket_ = -1;
}

std::uint64_t TTcpConnection::TakeShortenedFrames() {
  const std::uint64_t growth = splitter_.ShortenedFrames() - shortenedTaken_;
  shortenedTaken_ = splitter_.ShortenedFrames();
  return growth;
}
