/*
 * Packs a datagram by leaving out stretches that a row already holds as texts, and rebuilds it
 * from the row later. Pack writes the port, a count and one entry per piece left out, then the
 * remaining bytes in order. DatagramOf walks the entries, taking bytes in turn from the packed
 * form and from the row's texts. Both depend on the same header layout, and the row's texts must
 * not change after packing.
 */
#include "RowDatagram.h"

namespace {

// Port (2 bytes), number of pieces (1), then per piece its position (2) and
// its text (1); the rest are the datagram's own bytes.
constexpr std::size_t kHeaderBytes = 3;
constexpr std::size_t kPieceBytes = 3;
constexpr std::size_t kMaxPieces = 8;
// A piece worth leaving out saves more than its entry costs.
constexpr std::size_t kShortestPiece = kPieceBytes + 1;
constexpr std::size_t kLargestDatagram = 8192;

void PutU16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

std::size_t GetU16(std::string_view bytes, std::size_t at) {
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended. Port 6514 is
  // stored as 0x72, 0x19 and read back as 0x72 + 0x19 * 256.
  return static_cast<unsigned char>(bytes[at]) |
         (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

bool Stands(std::string_view datagram, std::size_t position, std::string_view text) {
  // The position is checked first, so the subtraction cannot wrap and compare cannot throw.
  return position <= datagram.size() && text.size() <= datagram.size() - position &&
         datagram.compare(position, text.size(), text) == 0;
}

}  // namespace

// The longest header takes 3 + 8 * 3 = 27 bytes, which the 64 spare ones cover.
TDatagramPacker::TDatagramPacker() { packed_.reserve(kLargestDatagram + 64); }

std::string_view TDatagramPacker::Pack(std::string_view datagram, std::uint16_t port,
                                       const TRowTexts& texts,
                                       std::span<const TDatagramPiece> pieces) {
  packed_.clear();
  PutU16(packed_, port);
  packed_.push_back(0);
  // Positions are kept in two bytes.
  if (datagram.size() > 0xFFFF) pieces = {};
  std::size_t kept = 0;
  std::size_t end = 0;
  TDatagramPiece taken[kMaxPieces];
  for (const TDatagramPiece& piece : pieces) {
    const std::string_view text = texts.Texts[static_cast<std::size_t>(piece.Text)];
    // A refused piece loses nothing, as its bytes stay among the datagram's own.
    if (kept == kMaxPieces || piece.Position < end || text.size() < kShortestPiece ||
        texts.Shared[static_cast<std::size_t>(piece.Text)] != 0 ||
        !Stands(datagram, piece.Position, text)) {
      continue;
    }
    taken[kept++] = piece;
    end = piece.Position + text.size();
    PutU16(packed_, piece.Position);
    packed_.push_back(static_cast<char>(piece.Text));
  }
  // The count is known only now, so it replaces the zero pushed as third byte.
  packed_[2] = static_cast<char>(kept);
  std::size_t from = 0;
  // With "web01" as a piece at 4, "<34>web01 up" keeps "<34>" here and " up" after the loop.
  for (std::size_t i = 0; i < kept; ++i) {
    packed_.append(datagram.substr(from, taken[i].Position - from));
    from = taken[i].Position + texts.Texts[static_cast<std::size_t>(taken[i].Text)].size();
  }
  packed_.append(datagram.substr(from));
  return packed_;
}

std::string DatagramOf(const TSyslogRow& row) {
  const std::string_view packed = row.Datagram;
  if (packed.size() < kHeaderBytes) return {};
  const std::size_t pieces = static_cast<unsigned char>(packed[2]);
  std::size_t own = kHeaderBytes + pieces * kPieceBytes;
  if (own > packed.size()) return {};
  std::string datagram;
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t entry = kHeaderBytes + i * kPieceBytes;
    const std::size_t position = GetU16(packed, entry);
    const auto text = static_cast<unsigned char>(packed[entry + 2]);
    // An entry that starts before the end of what is rebuilt so far is refused, which also keeps
    // the next subtraction from wrapping.
    if (text >= row.Texts.size() || position < datagram.size()) return {};
    const std::size_t ownBytes = position - datagram.size();
    if (ownBytes > packed.size() - own) return {};
    datagram.append(packed.substr(own, ownBytes));
    own += ownBytes;
    datagram.append(row.Texts[text]);
  }
  datagram.append(packed.substr(own));
  return datagram;
}

std::uint16_t PeerPortOf(const TSyslogRow& row) {
  if (row.Datagram.size() < kHeaderBytes) return 0;
  return static_cast<std::uint16_t>(GetU16(row.Datagram, 0));
}
