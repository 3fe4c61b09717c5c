#include "AddressText.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string TextOf(int family, const char* address) {
  sockaddr_storage storage{};
  storage.ss_family = static_cast<sa_family_t>(family);
  void* bytes = family == AF_INET6
                    ? static_cast<void*>(&reinterpret_cast<sockaddr_in6&>(storage).sin6_addr)
                    : static_cast<void*>(&reinterpret_cast<sockaddr_in&>(storage).sin_addr);
  EXPECT_EQ(inet_pton(family, address, bytes), 1) << address;
  char text[kAddressTextSize];
  AddressText(reinterpret_cast<const sockaddr&>(storage), text);
  return text;
}

TEST(AddressTextTest, SendersAreWrittenInTheirRecommendedForm) {
  const struct {
    int family;
    const char* address;
    const char* text;
  } cases[] = {
      {AF_INET, "192.0.2.7", "192.0.2.7"},
      {AF_INET6, "0:0:0:0:0:0:0:1", "::1"},
      {AF_INET6, "2001:0DB8:0:0:0:0:0:5", "2001:db8::5"},
      {AF_INET6, "::", "::"},
      {AF_INET6, "fe80:0:0:0:0:0:0:0", "fe80::"},
      {AF_INET6, "2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // one zero group stays
      {AF_INET6, "2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},           // the longest run
      {AF_INET6, "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // the first of equal runs
      {AF_INET6, "::ffff:192.0.2.1", "192.0.2.1"},                 // mapped: plain IPv4
      {AF_INET6, "::102:304", "::102:304"},                        // not mixed notation
      {AF_INET6, "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff",
       "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(TextOf(c.family, c.address), c.text);
  }
}

// A link-local sender is only one with the link it came over: the same
// address on two links is two senders. Index 1 is the loopback link in every
// network namespace; an index above INT_MAX names no link.
TEST(AddressTextTest, AScopedSenderShowsItsLinkByNameOrElseByNumber) {
  const struct {
    const char* address;
    std::uint32_t scope;
    const char* text;
  } cases[] = {
      {"fe80::1", 1, "fe80::1%lo"},
      {"fe80::1", 4000000000u, "fe80::1%4000000000"},
      {"fe80::1", 0, "fe80::1"},
      {"ff02::1", 1, "ff02::1%lo"},
      {"fe80:1:2:3:4:5:6:7", 4294967295u, "fe80:1:2:3:4:5:6:7%4294967295"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 4294967295u,
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295"},  // the longest text
      {"::ffff:192.0.2.1", 1, "192.0.2.1"},                    // IPv4 has no links
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    ASSERT_EQ(inet_pton(AF_INET6, c.address, &address.sin6_addr), 1);
    address.sin6_scope_id = c.scope;
    char text[kAddressTextSize];
    AddressText(reinterpret_cast<const sockaddr&>(address), text);
    EXPECT_EQ(std::string(text), c.text);
  }
}

}  // namespace
