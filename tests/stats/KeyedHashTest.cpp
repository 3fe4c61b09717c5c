/*
 * Checks KeyedHash against known SipHash-2-4 results and checks that two random keys differ and
 * hash the same text differently.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "KeyedHash.h"

namespace {

// The reference vectors of SipHash-2-4: key 00 01 .. 0f, messages 00 01 ..
// of lengths 0, 1, 7, 8 and 15 (the paper's own example).
TEST(KeyedHashTest, GivesSipHash24OfTheReferenceVectors) {
  // The key's bytes 00 to 0f as two words with the lowest byte first: 00 is the last byte of the
  // first word, 08 that of the second.
  const THashKey key{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
  const auto message = [](std::size_t length) {
    std::string bytes;
    // Appended one by one, since the first byte is zero and would end a C string.
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
  };
  EXPECT_EQ(KeyedHash(key, message(0)), 0x726FDB47DD0E0E31ULL);
  EXPECT_EQ(KeyedHash(key, message(1)), 0x74F839C593DC67FDULL);
  EXPECT_EQ(KeyedHash(key, message(7)), 0xAB0200F58B01D137ULL);
  EXPECT_EQ(KeyedHash(key, message(8)), 0x93F5F5799A932462ULL);
  EXPECT_EQ(KeyedHash(key, message(15)), 0xA129CA6149BE45E5ULL);
}

TEST(KeyedHashTest, AnotherKeyGivesOtherHashes) {
  const THashKey first = RandomHashKey();
  const THashKey second = RandomHashKey();
  EXPECT_NE(first, second);
  EXPECT_NE(KeyedHash(first, "127.0.0.9"), KeyedHash(second, "127.0.0.9"));
}

}  // namespace
