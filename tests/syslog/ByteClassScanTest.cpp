/*
 * Compares a scan that handles text a word at a time with plain loops that handle one byte at a
 * time. A predicate states which chars stop the scan, ByteByByte turns it into the index of the
 * first stop, and ExpectSameAsByteByByte demands the same index from FindFirstStop over many
 * texts. FindFirstStop takes the stop set twice, as a word function and as a predicate, so the two
 * passed together must describe the same bytes. The last test leaves FindFirstStop out and
 * compares the marks of a whole word.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ByteClassScan.h"

namespace {

using byte_class_scan::BytesEqualAny;
using byte_class_scan::BytesOutside;
using byte_class_scan::EachByteOutside;
using byte_class_scan::kHighBits;
using byte_class_scan::WordAt;

// Holds whether char is signed or not: a byte of 0x80 reads as -128 or 128, and both lie outside
// 33 to 126.
bool IsPrintUsAscii(char c) { return c >= 33 && c <= 126; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsValueStop(char c) { return c == '"' || c == '\\' || c == ']'; }

// Gives text.size() when nothing stops it, so "no stop found" is compared like any other index.
std::size_t ByteByByte(const std::string& text, std::size_t from, bool (*isStop)(char)) {
  while (from < text.size() && !isStop(text[from])) ++from;
  return from;
}

// Every byte value at every place of texts shorter and longer than a word,
// between neighbours that borrow or carry into it: the word scan finds the
// same first stop as a byte-by-byte loop.
template <typename WordStops>
void ExpectSameAsByteByByte(WordStops wordStops, bool (*isStop)(char), char filler) {
  // The values sit on and beside the borders of the tested ranges, such as 32 and 33 or '9' and
  // ':', where a borrow or carry from one byte could change the verdict on the next.
  const unsigned char neighbours[] = {0,   1,   31,   32,  33,  '"', '/', '0',
                                      '9', ':', '\\', ']', 126, 127, 128, 255};
  // With words of 8 bytes these are less than a word, exactly one, one and 5 bytes, and two and 3
  // bytes.
  for (const std::size_t length : {3u, 8u, 13u, 19u}) {
    for (std::size_t place = 0; place < length; ++place) {
      for (int value = 0; value < 256; ++value) {
        for (const unsigned char neighbour : neighbours) {
          std::string text(length, filler);
          text[place] = static_cast<char>(value);
          if (place > 0) text[place - 1] = static_cast<char>(neighbour);
          if (place + 1 < length) text[place + 1] = static_cast<char>(neighbour);
          // Starting at 1 shifts the words against the text: length 8 then leaves 7 bytes, less
          // than a word.
          for (const std::size_t from : {std::size_t{0}, std::size_t{1}}) {
            const std::size_t found = FindFirstStop(text, from, wordStops, isStop);
            if (found != ByteByByte(text, from, isStop)) {
              // FAIL returns from the function, so the first mismatch ends the run instead of
              // flooding the log; this needs a void return type.
              FAIL() << "length " << length << ", byte " << value << " at " << place
                     << ", neighbour " << int{neighbour} << ", from " << from;
            }
          }
        }
      }
    }
  }
}

}  // namespace

TEST(ByteClassScan, FindsTheFirstByteOutsideARange) {
  // The filler must not be a stop itself, or it would hide the byte under test.
  ExpectSameAsByteByByte([](std::uint64_t word) { return BytesOutside(word, 33, 126); },
                         [](char c) { return !IsPrintUsAscii(c); }, 'a');
  ExpectSameAsByteByByte([](std::uint64_t word) { return BytesOutside(word, '0', '9'); },
                         [](char c) { return !IsDigit(c); }, '5');
}

TEST(ByteClassScan, FindsTheFirstOfSomeBytes) {
  ExpectSameAsByteByByte([](std::uint64_t word) { return BytesEqualAny(word, '"', '\\', ']'); },
                         IsValueStop, 'a');
}

TEST(ByteClassScan, StopsAtTheEndWithoutAStop) {
  const auto stops = [](std::uint64_t word) { return BytesOutside(word, 33, 126); };
  const auto isStop = [](char c) { return !IsPrintUsAscii(c); };
  for (std::size_t length = 0; length <= 17; ++length) {
    const std::string text(length, 'x');
    EXPECT_EQ(FindFirstStop(text, 0, stops, isStop), length);
    // A start at the very end must give the end back, also for the empty text.
    EXPECT_EQ(FindFirstStop(text, length, stops, isStop), length);
  }
}

TEST(ByteClassScan, EachByteOutsideMarksEveryStopOfAWord) {
  for (int value = 0; value < 256; ++value) {
    for (int neighbour = 0; neighbour < 256; ++neighbour) {
      std::string bytes(8, static_cast<char>(value));
      // Alternating the two values puts each of them both below and above the other within the
      // word.
      for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] = static_cast<char>(neighbour);
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Byte i is marked by the top bit of its own eight bits, the first byte being the lowest:
        // a stop at i = 2 gives 0x80 << 16, or 0x800000.
        if (!IsPrintUsAscii(bytes[i])) expected |= std::uint64_t{0x80} << (8 * i);
      }
      ASSERT_EQ(EachByteOutside(WordAt(bytes.data()), 33, 126) & kHighBits, expected)
          << "bytes " << value << " and " << neighbour;
    }
  }
}
