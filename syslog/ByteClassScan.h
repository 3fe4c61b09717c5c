#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Finds the first byte of a class in a text, eight bytes at a time: the
// header fields of a datagram are runs of many bytes, and a byte-by-byte loop
// spends most of a parse on them. Safe to call from any thread.

namespace byte_class_scan {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// In each of these masks, the high bit of the first byte that matches is set,
// and no bit before it; bits of later bytes may be set wrongly by borrows and
// carries. A mask is zero when no byte matches.

// Bytes below `low` (at most 128) or above `high` (at most 127).
constexpr std::uint64_t BytesOutside(std::uint64_t word, std::uint8_t low, std::uint8_t high) {
  const std::uint64_t below = (word - kEachByte * low) & ~word;
  const std::uint64_t above = (word + kEachByte * static_cast<std::uint8_t>(127 - high)) | word;
  return (below | above) & kHighBits;
}

// Bytes equal to any of `chars`, which are all ASCII. A byte that differs
// gives no borrow; one of 0x80 and above is cleared by "& ~word".
template <typename... Chars>
constexpr std::uint64_t BytesEqualAny(std::uint64_t word, Chars... chars) {
  return ((((word ^ (kEachByte * static_cast<unsigned char>(chars))) - kEachByte) | ...) & ~word &
          kHighBits);
}

// Bytes below `low` (1 to 128) or above `high` (at most 126), exactly: each
// byte is judged on its own, so every stop in a word can be read, not only
// the first.
constexpr std::uint64_t EachByteOutside(std::uint64_t word, std::uint8_t low, std::uint8_t high) {
  const std::uint64_t low7 = word & ~kHighBits;
  const std::uint64_t atLeastLow = low7 + kEachByte * static_cast<std::uint8_t>(128 - low);
  const std::uint64_t aboveHigh = low7 + kEachByte * static_cast<std::uint8_t>(127 - high);
  return (~atLeastLow | aboveHigh | word) & kHighBits;
}

// The eight bytes at `bytes` as a little-endian word, on any machine.
inline std::uint64_t WordAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The index within a word of the byte of its lowest stop bit.
inline std::size_t FirstStopIndex(std::uint64_t stops) {
  return static_cast<std::size_t>(std::countr_zero(stops)) / 8;
}

}  // namespace byte_class_scan

// The index of the first byte at or after `from` (at most text.size()) for
// which `isStop` holds, or text.size(). `wordStops` marks the same bytes in
// eight bytes read by WordAt, by the masks above.
template <typename WordStops, typename ByteStops>
std::size_t FindFirstStop(std::string_view text, std::size_t from, WordStops wordStops,
                          ByteStops isStop) {
  std::size_t index = from;
  for (; text.size() - index >= sizeof(std::uint64_t); index += sizeof(std::uint64_t)) {
    const std::uint64_t stops = wordStops(byte_class_scan::WordAt(text.data() + index));
    if (stops != 0) return index + byte_class_scan::FirstStopIndex(stops);
  }
  while (index < text.size() && !isStop(text[index])) ++index;
  return index;
}
