#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "PeerKey.h"

// Which open TCP connection a newcomer displaces. At most Limit() connections
// are open, and at most PeerShare() of one peer (TPeerKey), so that one
// sender cannot take the table. A newcomer whose peer has its share takes
// the place of that peer's connection idle longest; one that finds the table
// full, the place of the connection idle longest of all. A connection's idle
// time runs from the last bytes it received, or from its accept before any;
// of equally idle ones the lower slot goes first.
//
// Connections are named by their slots, 0 to the limit made with. The
// records of all slots are taken when it is made, so nothing allocates
// later; a newcomer's room is found in one pass over them (RoomFor).
// Listener thread only.
class TTcpAdmission {
 public:
  using TClock = std::chrono::steady_clock;
  // A peer's share is this part of the table, at least one connection.
  static constexpr std::size_t kPeerShareDivisor = 10;

  // Why a newcomer needs room, and who can give it.
  struct TRoom {
    bool peerAtShare = false;           // else the table is full
    std::optional<std::size_t> idlest;  // of the peer or of all; none when none is open
  };

  explicit TTcpAdmission(std::size_t limit);

  // The share of one peer in a table of `limit`.
  static std::size_t ShareOf(std::size_t limit);

  std::size_t Limit() const { return limit_; }
  std::size_t PeerShare() const { return ShareOf(limit_); }
  // Lowers the limit, never above the one it was made with. Only while none is open.
  void LowerLimit(std::size_t limit);

  // Nothing when a newcomer from `peer` fits as things are.
  std::optional<TRoom> RoomFor(const TPeerKey& peer) const;
  void Opened(std::size_t slot, const TPeerKey& peer, TClock::time_point now);
  void Received(std::size_t slot, TClock::time_point now);
  void Closed(std::size_t slot);

 private:
  struct TRecord {
    TPeerKey peer;
    TClock::time_point lastReceived;
    bool open = false;
  };

  std::vector<TRecord> records_;
  std::size_t limit_;
  std::size_t open_ = 0;
};
