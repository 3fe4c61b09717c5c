/*
 * Mixes the input into four 64-bit words of state, eight bytes at a time, then folds the state
 * into one value after four closing rounds. Input words are assembled byte by byte, so one key and
 * input give the same hash on any machine.
 */
#include "KeyedHash.h"

#include <random>

namespace {

// bits must lie in 1 to 63, as 0 would shift right by the full width, which is undefined.
constexpr std::uint64_t RotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = RotateLeft(v1, 13);
    v1 ^= v0;
    v0 = RotateLeft(v0, 32);
    v2 += v3;
    v3 = RotateLeft(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = RotateLeft(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = RotateLeft(v1, 17);
    v1 ^= v2;
    v2 = RotateLeft(v2, 32);
  }

  void Compress(std::uint64_t word) {
    v3 ^= word;
    Round();
    Round();
    v0 ^= word;
  }
};

// Little-endian, whatever the machine.
std::uint64_t Word(const unsigned char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

}  // namespace

std::uint64_t KeyedHash(const THashKey& key, std::string_view bytes) {
  SipState state{key[0] ^ 0x736f6d6570736575ULL, key[1] ^ 0x646f72616e646f6dULL,
                 key[0] ^ 0x6c7967656e657261ULL, key[1] ^ 0x7465646279746573ULL};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // For 20 bytes this is 16: two full words, with 4 bytes left for the last one.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) state.Compress(Word(data + i, 8));
  // At most seven bytes remain, so the top byte is free for the length modulo 256. It tells apart
  // inputs that differ only in trailing zero bytes; an empty input still compresses this one word.
  const std::uint64_t last =
      Word(data + whole, bytes.size() - whole) | (std::uint64_t{bytes.size() & 0xFF} << 56);
  state.Compress(last);
  state.v2 ^= 0xFF;
  for (int round = 0; round < 4; ++round) state.Round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

THashKey RandomHashKey() {
  std::random_device source;
  THashKey key{};
  for (std::uint64_t& half : key) {
    // A draw gives 32 bits, so a half takes two.
    half = (std::uint64_t{source()} << 32) | std::uint64_t{source()};
  }
  return key;
}
