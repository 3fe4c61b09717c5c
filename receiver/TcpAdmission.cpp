/*
 * Keeps one record per slot of who is connected and when bytes last came, and scans them to tell
 * whether a newcomer fits or which slot it would displace. RoomFor only names a slot; the caller
 * closes it, reports that through Closed and asks again. Opened and Closed keep open_ equal to the
 * number of open records, which the full-table test relies on.
 */
#include "TcpAdmission.h"

#include <algorithm>

namespace {

// The slot idle longest of those offered, the first of equal ones.
class TIdlest {
 public:
  void Offer(std::size_t slot, TTcpAdmission::TClock::time_point lastReceived) {
    if (found_ && lastReceived >= lastReceived_) return;
    found_ = true;
    slot_ = slot;
    lastReceived_ = lastReceived;
  }
  std::optional<std::size_t> Found() const {
    return found_ ? std::optional<std::size_t>(slot_) : std::nullopt;
  }

 private:
  bool found_ = false;
  std::size_t slot_ = 0;
  TTcpAdmission::TClock::time_point lastReceived_{};
};

}  // namespace

TTcpAdmission::TTcpAdmission(std::size_t limit) : records_(limit), limit_(limit) {}

std::size_t TTcpAdmission::ShareOf(std::size_t limit) {
  // A limit of 250 gives 25; a limit of 5 gives 5 / 10 = 0, raised to 1, since a share of 0 would
  // turn every peer away.
  return std::max<std::size_t>(1, limit / kPeerShareDivisor);
}

// records_ keeps its size, so slots already numbered stay valid.
void TTcpAdmission::LowerLimit(std::size_t limit) { limit_ = std::min(limit, records_.size()); }

std::optional<TTcpAdmission::TRoom> TTcpAdmission::RoomFor(const TPeerKey& peer) const {
  std::size_t peerOpen = 0;
  TIdlest ofPeer;
  TIdlest ofAll;
  for (std::size_t slot = 0; slot < records_.size(); ++slot) {
    const TRecord& record = records_[slot];
    if (!record.open) continue;
    ofAll.Offer(slot, record.lastReceived);
    if (record.peer != peer) continue;
    ++peerOpen;
    ofPeer.Offer(slot, record.lastReceived);
  }
  // Asked before the table limit, so a peer at its share displaces its own connection even when
  // the table is full.
  if (peerOpen >= PeerShare()) return TRoom{true, ofPeer.Found()};
  if (open_ >= limit_) return TRoom{false, ofAll.Found()};
  return std::nullopt;
}

void TTcpAdmission::Opened(std::size_t slot, const TPeerKey& peer, TClock::time_point now) {
  TRecord& record = records_[slot];
  if (!record.open) ++open_;
  record = TRecord{peer, now, true};
}

void TTcpAdmission::Received(std::size_t slot, TClock::time_point now) {
  records_[slot].lastReceived = now;
}

void TTcpAdmission::Closed(std::size_t slot) {
  TRecord& record = records_[slot];
  // A repeated report must not lower open_ twice: it is unsigned and would wrap below 0.
  if (!record.open) return;
  record.open = false;
  --open_;
}
