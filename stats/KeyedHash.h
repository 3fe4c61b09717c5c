#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// SipHash-2-4 of `bytes` under a 128-bit key: a hash whose collisions a
// sender cannot work out without the key, so that keys chosen to fall on
// one slot of a hash table cannot turn its lookups into long searches.
using THashKey = std::array<std::uint64_t, 2>;
std::uint64_t KeyedHash(const THashKey& key, std::string_view bytes);

// A key from the system's random source.
THashKey RandomHashKey();
