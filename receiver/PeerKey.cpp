/*
 * Reduces a socket address to the key its connections are counted by, choosing by address family.
 * IPv4 is rewritten in the mapped IPv6 form, so a peer gets the same key whether it arrives over
 * an IPv4 socket or as a mapped address.
 */
#include "PeerKey.h"

#include <netinet/in.h>

#include <cstring>

namespace {

constexpr std::size_t kPrefixBytes = 8;  // a /64

bool LinkLocal(const in6_addr& address) {
  // The top ten bits decide: first byte 0xfe, second 0x80 to 0xbf.
  return address.s6_addr[0] == 0xfe && (address.s6_addr[1] & 0xc0) == 0x80;
}

TPeerKey KeyOf(const in6_addr& address) {
  TPeerKey key;
  std::memcpy(key.address.data(), &address, sizeof address);
  return key;
}

TPeerKey MappedKey(const in_addr& address) {
  in6_addr mapped{};
  mapped.s6_addr[10] = 0xff;
  mapped.s6_addr[11] = 0xff;
  std::memcpy(&mapped.s6_addr[12], &address, sizeof address);
  return KeyOf(mapped);
}

TPeerKey Ipv6Key(const sockaddr_in6& peer) {
  // A mapped address stays whole: it is the IPv4 address.
  if (IN6_IS_ADDR_V4MAPPED(&peer.sin6_addr)) return KeyOf(peer.sin6_addr);
  // Zeroed first, so the lower 8 bytes are equal for all hosts of the /64.
  in6_addr prefix{};
  std::memcpy(&prefix, &peer.sin6_addr, kPrefixBytes);
  TPeerKey key = KeyOf(prefix);
  if (LinkLocal(peer.sin6_addr)) key.scope = peer.sin6_scope_id;
  return key;
}

}  // namespace

TPeerKey PeerKeyOf(const sockaddr& peer) {
  if (peer.sa_family == AF_INET) {
    return MappedKey(reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
  }
  if (peer.sa_family == AF_INET6) return Ipv6Key(reinterpret_cast<const sockaddr_in6&>(peer));
  return {};
}
