#pragma once

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

// Room for the longest text AddressText writes, with its terminating zero: an
// IPv6 address, "%" and its link (a name of at most IF_NAMESIZE - 1 bytes,
// or an index of up to 10 digits).
constexpr std::size_t kAddressTextSize = INET6_ADDRSTRLEN + IF_NAMESIZE;

// Writes the text of `address` (AF_INET or AF_INET6) into `text`, as a
// sender's address is shown: IPv4 in dotted decimal; IPv6 in its
// recommended form (RFC 5952: lower-case hexadecimal without leading zeros,
// the longest run of two or more zero groups, the first of equal ones,
// written "::"), followed by "%" and the link of a scoped one (a link-local
// sender: the same address on another link is another sender), by its
// interface name, or by its index where the name is unknown; an IPv4-mapped
// IPv6 address as the plain IPv4 address. Another family gives an empty
// text. Allocates nothing.
void AddressText(const sockaddr& address, char (&text)[kAddressTextSize]);

// The port of `address` (AF_INET or AF_INET6), 0 for another family.
int AddressPort(const sockaddr& address);
