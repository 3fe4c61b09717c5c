#pragma once

#include <sys/epoll.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Epoll.h"
#include "StreamCounts.h"
#include "TcpAdmission.h"
#include "TcpConnection.h"

class TDelivery;
class TIdSocketHandle;
class TStopRequest;
class TTcpFrameReader;

// The open TCP connections of one activation, at most a limit and at most a
// share of it per peer (TTcpAdmission), watched in a set of their own so
// that the listener can stop watching all of them with one call. Slots are
// reused, so that a new connection allocates nothing once as many were open
// before. Listener thread, except construction, and ForEachOpen and CloseAll
// after the listener has ended.
class TTcpConnections {
 public:
  // Connections read in one pass at most; the rest come first in the next.
  static constexpr std::size_t kReadyPerPass = 64;
  // Connections accepted from one listener in one pass at most.
  static constexpr int kAcceptsPerPass = 64;

  // Raises EIdSocketError when the system gives no set.
  TTcpConnections(std::size_t limit, TStreamCounts& counts);
  ~TTcpConnections() { CloseAll(); }
  TTcpConnections(const TTcpConnections&) = delete;
  TTcpConnections& operator=(const TTcpConnections&) = delete;

  // Readable while a connection is.
  int Handle() const { return set_.Handle(); }
  // Idle connections that a newcomer finds receiving bytes not yet read are
  // marked as receiving now; after this many the newcomer is refused.
  static constexpr int kMostBusyPerAccept = 8;

  // Accepts the connections waiting at `listener`, up to kAcceptsPerPass. A
  // newcomer that needs room (TTcpAdmission) takes it from the connection
  // idle longest that holds no bytes unread: what arrived of that one's
  // unfinished frame is handed over with `reader` to `delivery` (unless
  // `stop` was requested: then it is counted as lost), and it is
  // closed and counted as closed for room. Only where none can make room,
  // the newcomer is closed at once and counted as refused. Without a
  // descriptor for a newcomer, it is taken with a spare one kept for this,
  // closed and counted as refused, so that the listener is not reported
  // ready for ever; the spare is opened again before every accept while it
  // is missing. False when not even the spare could be had (or memory ran
  // short): then the newcomer waits, and the listener stays ready until a
  // descriptor is free, so the caller stops watching it for a while.
  bool AcceptFrom(TIdSocketHandle& listener, TTcpFrameReader& reader, TDelivery& delivery,
                  const TStopRequest& stop);
  // The connection in `slot` received bytes now.
  void Received(std::size_t slot);
  // Lowers the limit it was made with. Only while none is open.
  void LowerLimit(std::size_t limit);
  // Connections closed so far, for any reason.
  std::uint64_t Closings() const { return closings_; }
  // Finds the connections that can be read now, at most kReadyPerPass, and
  // returns how many; ReadyAt(i) names the slot of each.
  std::size_t FindReady();
  std::size_t ReadyAt(std::size_t i) const { return ready_[i].data.u64; }
  TTcpConnection& Slot(std::size_t slot) { return *slots_[slot]; }
  void Close(std::size_t slot) noexcept;
  void CloseAll() noexcept;
  // Calls visit(TTcpConnection&) for every open connection.
  template <typename Visit>
  void ForEachOpen(Visit&& visit) {
    for (const std::unique_ptr<TTcpConnection>& connection : slots_) {
      if (connection->IsOpen()) visit(*connection);
    }
  }

 private:
  // False when `socket` was refused.
  bool MakeRoom(int socket, const TPeerKey& peer, TTcpFrameReader& reader, TDelivery& delivery,
                const TStopRequest& stop);
  void Adopt(int socket, const sockaddr_storage& peer, const TPeerKey& key,
             TIdSocketHandle& listener);
  std::size_t FreeSlot();
  enum class TSpareUse { kRefused, kNoneWaiting, kGone };
  // Without a descriptor left, a waiting connection is taken with the spare
  // one and closed. kGone when there was no spare, or its descriptor was
  // taken meanwhile.
  TSpareUse RefuseWithSpare(TIdSocketHandle& listener) noexcept;

  TEpoll set_;
  TTcpAdmission admission_;
  TStreamCounts& counts_;
  std::vector<std::unique_ptr<TTcpConnection>> slots_;
  std::vector<std::size_t> free_;
  std::array<epoll_event, kReadyPerPass> ready_{};
  int spare_ = -1;
  std::uint64_t closings_ = 0;
};
