/*
 * Converts text to 32-bit integers and trims blanks from texts. The conversions all end in
 * TryReadInteger, which strips spaces, sign and hexadecimal prefix in that order and leaves the
 * digits to ReadMagnitude. The magnitude is gathered in 64 bits without its sign, so range checks
 * come before any narrowing. The output value is written only on success.
 */
#include "StrToInt.h"

#include <cstdint>

#include "Exception.h"

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Without the cast, bytes from 128 up would be negative where char is signed and would count as
// blanks.
bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Reads the digits after the sign, up to `limit`.
bool ReadMagnitude(std::string_view digits, bool hex, std::uint64_t limit,
                   std::uint64_t& magnitude) {
  // A sign or a prefix with nothing after it, such as "-" or "$", is no number.
  if (digits.empty()) return false;
  const std::uint64_t base = hex ? 16 : 10;
  magnitude = 0;
  for (char c : digits) {
    const int digit = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    // Testing after each digit keeps the product far below 64 bits, however long the text is.
    if (magnitude > limit) return false;
  }
  return true;
}

// Removes the prefix it finds from `rest`: "$1F" and "0x1F" both leave "1F".
bool StartsHex(std::string_view& rest, bool bareXIsHex) {
  if (!rest.empty() && (rest[0] == '$' || (bareXIsHex && (rest[0] == 'x' || rest[0] == 'X')))) {
    rest.remove_prefix(1);
    return true;
  }
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    rest.remove_prefix(2);
    return true;
  }
  return false;
}

}  // namespace

bool TryStrToInt(std::string_view text, int& value) {
  return TryReadInteger(text, value, IntegerSyntax{});
}

bool TryReadInteger(std::string_view text, int& value, IntegerSyntax syntax) {
  std::string_view rest = text;
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  const bool hex = StartsHex(rest, syntax.BareXIsHex);
  const bool allBits = hex && syntax.HexUsesAll32Bits;
  std::uint64_t magnitude = 0;
  // The decimal limit is one above the largest int so that "-2147483648" passes; the same digits
  // without the minus are refused below.
  if (!ReadMagnitude(rest, hex, allBits ? 0xFFFFFFFFull : 0x80000000ull, magnitude)) return false;
  if (allBits) {
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Reads the bits as two's complement before applying the sign: "$FFFFFFFF" is -1 and
    // "-$FFFFFFFF" is 1.
    const auto asSigned = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
    value = static_cast<int>(negative ? -asSigned : asSigned);
    // The negation of INT32_MIN does not fit an int, so "-$80000000" stays INT32_MIN.
    if (negative && asSigned == INT32_MIN) value = INT32_MIN;
    return true;
  }
  if (!negative && magnitude > 0x7FFFFFFFull) return false;
  const auto signedValue =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  value = static_cast<int>(signedValue);
  return true;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

// The default also stands in for numbers out of range.
int StrToIntDef(std::string_view text, int defaultValue) {
  int value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

std::string TrimLeft(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpaceOrControl(text[begin])) ++begin;
  return std::string(text.substr(begin));
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsSpaceOrControl(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

// The result points into the caller's storage and must not outlive it. Text of blanks alone gives
// an empty view.
std::string_view TrimmedView(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpaceOrControl(text[begin])) ++begin;
  while (end > begin && IsSpaceOrControl(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }
