#include "TcpConnections.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "IdSocketHandle.h"
#include "TcpFrameReader.h"

namespace {

using TClock = TTcpAdmission::TClock;

int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

enum class TPeek { kIdle, kUnread, kEnded };

// Whether bytes wait unread at `socket`, or its peer has ended it.
TPeek Peek(int socket) {
  char byte = 0;
  const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (got > 0 || (got < 0 && errno == EINTR)) return TPeek::kUnread;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return TPeek::kIdle;
  return TPeek::kEnded;
}

}  // namespace

TTcpConnections::TTcpConnections(std::size_t limit, TStreamCounts& counts)
    : admission_(limit), counts_(counts), spare_(OpenSpare()) {
  slots_.reserve(limit);
  free_.reserve(limit);
}

bool TTcpConnections::AcceptFrom(TIdSocketHandle& listener, TTcpFrameReader& reader,
                                 TDelivery& delivery, const TStopRequest& stop) {
  for (int i = 0; i < kAcceptsPerPass; ++i) {
    // Taken back first, so that the next newcomer without a descriptor can be refused.
    if (spare_ < 0) spare_ = OpenSpare();
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int socket = ::accept4(listener.Handle(), reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      const int error = errno;
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error == EMFILE || error == ENFILE) {
        const TSpareUse use = RefuseWithSpare(listener);
        if (use == TSpareUse::kRefused) continue;
        return use == TSpareUse::kNoneWaiting;
      }
      // Short of memory, the newcomer stays waiting as without a descriptor.
      return error != ENOBUFS && error != ENOMEM;
    }
    const TPeerKey key = PeerKeyOf(reinterpret_cast<const sockaddr&>(peer));
    if (MakeRoom(socket, key, reader, delivery, stop)) Adopt(socket, peer, key, listener);
  }
  return true;
}

bool TTcpConnections::MakeRoom(int socket, const TPeerKey& peer, TTcpFrameReader& reader,
                               TDelivery& delivery, const TStopRequest& stop) {
  int busy = 0;
  while (const std::optional<TTcpAdmission::TRoom> room = admission_.RoomFor(peer)) {
    if (!room->idlest || busy == kMostBusyPerAccept) {
      ::close(socket);
      counts_.AddRefusedConnection(room->peerAtShare ? TRefusal::kPeerShare : TRefusal::kTableFull);
      return false;
    }
    const std::size_t slot = *room->idlest;
    TTcpConnection& connection = *slots_[slot];
    const TPeek peek = Peek(connection.Handle());
    if (peek == TPeek::kUnread) {
      // Bytes came that the listener has not read yet, as while the hand-off
      // is full: so it is not idle, and closing it would lose them.
      admission_.Received(slot, TClock::now());
      ++busy;
      continue;
    }
    // As at the peer's close: what arrived of its unfinished frame gives a row.
    reader.Finish(connection, delivery, stop);
    if (peek == TPeek::kIdle) counts_.AddClosedForRoom();
    Close(slot);
  }
  return true;
}

void TTcpConnections::Adopt(int socket, const sockaddr_storage& peer, const TPeerKey& key,
                            TIdSocketHandle& listener) {
  const std::size_t slot = FreeSlot();
  try {
    set_.Add(socket, slot);
  } catch (...) {
    ::close(socket);
    free_.push_back(slot);
    // The set could not take it: the system is out of memory for it.
    counts_.AddRefusedConnection(TRefusal::kNoDescriptor);
    return;
  }
  slots_[slot]->Open(socket, peer, listener);
  admission_.Opened(slot, key, TClock::now());
  counts_.AddOpenConnection();
}

void TTcpConnections::Received(std::size_t slot) { admission_.Received(slot, TClock::now()); }

std::size_t TTcpConnections::FreeSlot() {
  if (!free_.empty()) {
    const std::size_t slot = free_.back();
    free_.pop_back();
    return slot;
  }
  slots_.push_back(std::make_unique<TTcpConnection>());
  return slots_.size() - 1;
}

TTcpConnections::TSpareUse TTcpConnections::RefuseWithSpare(TIdSocketHandle& listener) noexcept {
  if (spare_ < 0) return TSpareUse::kGone;
  ::close(spare_);
  const int socket = ::accept4(listener.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
  const int error = errno;
  if (socket >= 0) {
    ::close(socket);
    counts_.AddRefusedConnection(TRefusal::kNoDescriptor);
  }
  spare_ = OpenSpare();
  if (socket >= 0) return TSpareUse::kRefused;
  // Another thread took the spare's number in the moment between.
  if (error == EMFILE || error == ENFILE) return TSpareUse::kGone;
  return TSpareUse::kNoneWaiting;
}

void TTcpConnections::LowerLimit(std::size_t limit) { admission_.LowerLimit(limit); }

std::size_t TTcpConnections::FindReady() {
  return static_cast<std::size_t>(set_.Wait(ready_.data(), static_cast<int>(ready_.size()), 0));
}

void TTcpConnections::Close(std::size_t slot) noexcept {
  TTcpConnection& connection = *slots_[slot];
  if (!connection.IsOpen()) return;
  connection.Close();  // also leaves the set
  free_.push_back(slot);
  admission_.Closed(slot);
  ++closings_;
  counts_.RemoveOpenConnection();
}

void TTcpConnections::CloseAll() noexcept {
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    // The sender's unfinished frame arrived, but switching off keeps it from a row.
    const TTcpConnection& connection = *slots_[slot];
    if (connection.IsOpen() && connection.Splitter().HoldsUnfinishedFrame()) {
      counts_.AddDiscardedOnStop(1);
    }
    Close(slot);
  }
  if (spare_ >= 0) ::close(spare_);
  spare_ = -1;
}
