#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "PackedRows.h"
#include "SyslogRow.h"

// The datagram that a row was made from, kept with the row together with the
// sender's port, for the detail view. Most of a datagram is what the row's
// texts hold already (the message text, the host name, the RFC 5424 fields),
// so a row keeps it packed: a small header (the port, then where each of those
// texts stood), then the datagram's other bytes. Unpacking puts the texts
// back in.

// A text of the row that stands in the datagram from `Position` on.
struct TDatagramPiece {
  std::size_t Position = 0;
  int Text = 0;
};

// Packs datagrams, one at a time, into storage of its own that is reserved for
// the largest datagram, so packing allocates nothing. One thread at a time.
class TDatagramPacker {
 public:
  TDatagramPacker();

  // The packed form of `datagram`, received from `port`, for a row with the
  // texts `texts`. Each of `pieces` is left out of the bytes kept only when
  // the row's text stands in the datagram there indeed and overlaps no piece
  // before it; `pieces` must be in the order of their positions. Valid until
  // the next Pack.
  std::string_view Pack(std::string_view datagram, std::uint16_t port, const TRowTexts& texts,
                        std::span<const TDatagramPiece> pieces);

 private:
  std::string packed_;
};

// Whether the row keeps its datagram (rows that came from no datagram do not).
inline bool HasDatagram(const TSyslogRow& row) { return !row.Datagram.empty(); }
// The datagram of `row` as received; empty when it keeps none.
std::string DatagramOf(const TSyslogRow& row);
// The sender's port of `row`; 0 when unknown.
std::uint16_t PeerPortOf(const TSyslogRow& row);
