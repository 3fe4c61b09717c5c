#include "AddressText.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kGroups = 8;

struct TZeroRun {
  int first = -1;
  int length = 0;
};

// The longest run of zero groups, the first of equal ones; a single zero
// group is no run.
TZeroRun LongestZeroRun(const std::uint16_t (&groups)[kGroups]) {
  TZeroRun best;
  TZeroRun current;
  for (int i = 0; i < kGroups; ++i) {
    if (groups[i] != 0) {
      current = TZeroRun{};
      continue;
    }
    if (current.first < 0) current.first = i;
    ++current.length;
    if (current.length > best.length) best = current;
  }
  return best.length >= 2 ? best : TZeroRun{};
}

// inet_ntop writes the IPv4-compatible addresses (::a.b.c.d) in mixed
// notation, which RFC 5952 keeps for mapped addresses, so IPv6 is written here.
void IPv6Text(const in6_addr& address, char (&text)[kAddressTextSize]) {
  std::uint16_t groups[kGroups];
  for (int i = 0; i < kGroups; ++i) {
    groups[i] =
        static_cast<std::uint16_t>(address.s6_addr[2 * i] << 8 | address.s6_addr[2 * i + 1]);
  }
  const TZeroRun zeros = LongestZeroRun(groups);
  char* out = text;
  for (int i = 0; i < kGroups; ++i) {
    if (i == zeros.first) {
      *out++ = ':';
      if (i == 0) *out++ = ':';
      i += zeros.length - 1;
      continue;
    }
    out += std::snprintf(out, 5, "%x", groups[i]);
    if (i < kGroups - 1) *out++ = ':';
  }
  *out = '\0';
}

// Appends "%" and the link of a scoped address (RFC 4007's text form).
void AppendScope(std::uint32_t scope, char (&text)[kAddressTextSize]) {
  if (scope == 0) return;
  const std::size_t length = std::strlen(text);
  char* zone = text + length;
  *zone++ = '%';
  char name[IF_NAMESIZE];
  if (if_indextoname(scope, name) != nullptr) {
    std::memcpy(zone, name, std::strlen(name) + 1);
  } else {
    std::snprintf(zone, sizeof text - length - 1, "%u", static_cast<unsigned>(scope));
  }
}

}  // namespace

void AddressText(const sockaddr& address, char (&text)[kAddressTextSize]) {
  text[0] = '\0';
  if (address.sa_family == AF_INET) {
    const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text);
  } else if (address.sa_family == AF_INET6) {
    const in6_addr& ipv6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&ipv6)) {
      inet_ntop(AF_INET, &ipv6.s6_addr[12], text, sizeof text);
    } else {
      IPv6Text(ipv6, text);
      AppendScope(reinterpret_cast<const sockaddr_in6&>(address).sin6_scope_id, text);
    }
  }
}

int AddressPort(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.sa_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}
