#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

// Room for the longest text AddressText writes, with its terminating zero.
constexpr std::size_t kAddressTextSize = INET6_ADDRSTRLEN;

// Writes the text of `address` (AF_INET or AF_INET6) into `text`, as a
// sender's address is shown: IPv4 in dotted decimal; IPv6 in its
// recommended form (RFC 5952: lower-case hexadecimal without leading zeros,
// the longest run of two or more zero groups, the first of equal ones,
// written "::"); an IPv4-mapped IPv6 address as the plain IPv4 address.
// Another family gives an empty text. Allocates nothing.
void AddressText(const sockaddr& address, char (&text)[kAddressTextSize]);

// The port of `address` (AF_INET or AF_INET6), 0 for another family.
int AddressPort(const sockaddr& address);
