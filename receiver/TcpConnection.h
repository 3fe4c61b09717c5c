#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "SyslogFrameSplitter.h"

class TIdSocketHandle;

// One accepted TCP connection: its non-blocking socket, its peer, the
// listener that accepted it (the binding its frames are delivered with) and
// the splitter of its stream. Reused for later connections, so that its
// storage stays. Listener thread only.
class TTcpConnection {
 public:
  TTcpConnection() = default;
  ~TTcpConnection() { Close(); }
  TTcpConnection(const TTcpConnection&) = delete;
  TTcpConnection& operator=(const TTcpConnection&) = delete;

  // Takes `socket`, accepted from `listener` from `peer`; the splitter starts anew.
  void Open(int socket, const sockaddr_storage& peer, TIdSocketHandle& listener);
  // Closes the socket without waiting for the peer; unread bytes are dropped.
  void Close() noexcept;
  bool IsOpen() const { return socket_ >= 0; }

  int Handle() const { return socket_; }
  const sockaddr& Peer() const { return reinterpret_cast<const sockaddr&>(peer_); }
  TIdSocketHandle& Listener() const { return *listener_; }
  TSyslogFrameSplitter& Splitter() { return splitter_; }
  // The frames shortened since the last call.
  std::uint64_t TakeShortenedFrames();

 private:
  int socket_ = -1;
  sockaddr_storage peer_{};
  TIdSocketHandle* listener_ = nullptr;
  TSyslogFrameSplitter splitter_;
  std::uint64_t shortenedTaken_ = 0;
};
