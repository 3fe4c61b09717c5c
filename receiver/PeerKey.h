#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>

// What the connections of one sender are counted by: an IPv4 address; an
// IPv6 address by its /64, the network of one site, since a single host may
// hold a whole /64; an IPv4-mapped IPv6 address as its IPv4 address. A
// link-local /64 keeps its link (scope), so that two links stay apart.
struct TPeerKey {
  // The address as IPv6 in network order, in two words for quick comparing;
  // of an IPv6 /64 the prefix only.
  std::array<std::uint64_t, 2> address{};
  std::uint32_t scope = 0;

  // Word by word: the defaulted one calls memcmp, at every record of a table.
  bool operator==(const TPeerKey& other) const {
    return address[0] == other.address[0] && address[1] == other.address[1] && scope == other.scope;
  }
};

// The key of `peer` (AF_INET or AF_INET6); another family gives one key for all.
TPeerKey PeerKeyOf(const sockaddr& peer);
