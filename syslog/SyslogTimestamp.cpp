#include "SyslogTimestamp.h"

#include <array>
#include <cstdint>

#include "StrToInt.h"

namespace {

constexpr std::size_t kAbbreviationLength = 3;

// Three bytes as one number, so that a month is found by comparing integers.
constexpr std::uint32_t Key(char a, char b, char c) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c));
}

constexpr std::array<std::uint32_t, 12> kMonthKeys = {
    Key('J', 'A', 'N'), Key('F', 'E', 'B'), Key('M', 'A', 'R'), Key('A', 'P', 'R'),
    Key('M', 'A', 'Y'), Key('J', 'U', 'N'), Key('J', 'U', 'L'), Key('A', 'U', 'G'),
    Key('S', 'E', 'P'), Key('O', 'C', 'T'), Key('N', 'O', 'V'), Key('D', 'E', 'C')};

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of a number field that is not two plain digits: bytes up to 32 trimmed
// from both ends; 0 when the rest is not an integer.
int LenientFieldValue(std::string_view field) {
  while (!field.empty() && static_cast<unsigned char>(field.front()) <= 32) field.remove_prefix(1);
  while (!field.empty() && static_cast<unsigned char>(field.back()) <= 32) field.remove_suffix(1);
  return StrToIntDef(field, 0);
}

// Value of the two-byte number field at `first`.
inline int FieldValue(std::string_view text, std::size_t first) {
  const char high = text[first];
  const char low = text[first + 1];
  // Two digits, or a space and a digit, are by far the most common fields.
  if (IsDigit(low)) {
    if (IsDigit(high)) return (high - '0') * 10 + (low - '0');
    if (high == ' ') return low - '0';
  }
  return LenientFieldValue(text.substr(first, 2));
}

}  // namespace

int MonthFromAbbreviation(std::string_view text) {
  // Only the letters a to z are upper-cased, and the comparison is exact, so
  // nothing but three bytes can ever match.
  if (text.size() != kAbbreviationLength) return 0;
  const std::uint32_t key = Key(AsciiUpper(text[0]), AsciiUpper(text[1]), AsciiUpper(text[2]));
  for (std::size_t i = 0; i < kMonthKeys.size(); ++i) {
    if (kMonthKeys[i] == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool SplitTimestamp(std::string_view text, TimestampFields& fields) {
  if (text.size() != kTimestampLength) return false;
  fields.month = MonthFromAbbreviation(text.substr(0, kAbbreviationLength));
  fields.day = FieldValue(text, 4);
  if (fields.day < 1 || fields.day > 31) return false;
  fields.hour = FieldValue(text, 7);
  fields.minute = FieldValue(text, 10);
  fields.second = FieldValue(text, 13);
  return text[kTimestampLength - 1] == ' ';
}

int TimestampYear(int month, const DateParts& today) {
  if (month == 12 && today.month == 1) return today.year - 1;
  if (month == 1 && today.month == 12) return today.year + 1;
  return today.year;
}
