#include "TcpConnections.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "IdSocketHandle.h"

namespace {

int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

TTcpConnections::TTcpConnections(std::size_t limit, TStreamCounts& counts)
    : limit_(limit), counts_(counts), spare_(OpenSpare()) {
  slots_.reserve(limit_);
  free_.reserve(limit_);
}

void TTcpConnections::AcceptFrom(TIdSocketHandle& listener) {
  for (int i = 0; i < kAcceptsPerPass; ++i) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int socket = ::accept4(listener.Handle(), reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if ((errno == EMFILE || errno == ENFILE) && RefuseWithSpare(listener)) continue;
      return;  // none waits, or the listener is shut down
    }
    if (open_ >= limit_) {
      counts_.AddRefusedConnection();
      ::close(socket);
      continue;
    }
    Adopt(socket, peer, listener);
  }
}

void TTcpConnections::Adopt(int socket, const sockaddr_storage& peer, TIdSocketHandle& listener) {
  const std::size_t slot = FreeSlot();
  try {
    set_.Add(socket, slot);
  } catch (...) {
    ::close(socket);
    free_.push_back(slot);
    counts_.AddRefusedConnection();
    return;
  }
  slots_[slot]->Open(socket, peer, listener);
  ++open_;
  counts_.AddOpenConnection();
}

std::size_t TTcpConnections::FreeSlot() {
  if (!free_.empty()) {
    const std::size_t slot = free_.back();
    free_.pop_back();
    return slot;
  }
  slots_.push_back(std::make_unique<TTcpConnection>());
  return slots_.size() - 1;
}

bool TTcpConnections::RefuseWithSpare(TIdSocketHandle& listener) noexcept {
  if (spare_ < 0) return false;
  ::close(spare_);
  const int socket = ::accept4(listener.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
  if (socket >= 0) {
    ::close(socket);
    counts_.AddRefusedConnection();
  }
  spare_ = OpenSpare();
  return socket >= 0;
}

std::size_t TTcpConnections::FindReady() {
  return static_cast<std::size_t>(set_.Wait(ready_.data(), static_cast<int>(ready_.size()), 0));
}

void TTcpConnections::Close(std::size_t slot) noexcept {
  TTcpConnection& connection = *slots_[slot];
  if (!connection.IsOpen()) return;
  connection.Close();  // also leaves the set
  free_.push_back(slot);
  --open_;
  counts_.RemoveOpenConnection();
}

void TTcpConnections::CloseAll() noexcept {
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) Close(slot);
  if (spare_ >= 0) ::close(spare_);
  spare_ = -1;
}
