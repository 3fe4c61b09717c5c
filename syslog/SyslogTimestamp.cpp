#include "SyslogTimestamp.h"

#include <array>

#include "StrToInt.h"
#include "TextFunctions.h"

namespace {

constexpr std::array<std::string_view, 12> kMonthAbbreviations = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

constexpr std::size_t kAbbreviationLength = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of a number field: bytes up to 32 trimmed from both ends; 0 when the
// rest is not an integer.
int FieldValue(std::string_view text, std::size_t first, std::size_t length) {
  std::string_view field = text.substr(first, length);
  // Two digits, or a space and a digit, are by far the most common fields.
  if (field.size() == 2 && IsDigit(field[1])) {
    if (IsDigit(field[0])) return (field[0] - '0') * 10 + (field[1] - '0');
    if (field[0] == ' ') return field[1] - '0';
  }
  while (!field.empty() && static_cast<unsigned char>(field.front()) <= 32) field.remove_prefix(1);
  while (!field.empty() && static_cast<unsigned char>(field.back()) <= 32) field.remove_suffix(1);
  return StrToIntDef(field, 0);
}

}  // namespace

int MonthFromAbbreviation(std::string_view text) {
  // The lookup compares exactly, so only three bytes can ever match.
  if (text.size() != kAbbreviationLength) return 0;
  char upper[kAbbreviationLength];
  for (std::size_t i = 0; i < kAbbreviationLength; ++i) {
    const char c = text[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return IndexOfText(std::string_view(upper, kAbbreviationLength), kMonthAbbreviations, true) + 1;
}

bool SplitTimestamp(std::string_view text, TimestampFields& fields) {
  if (text.size() != kTimestampLength) return false;
  fields.month = MonthFromAbbreviation(text.substr(0, kAbbreviationLength));
  fields.day = FieldValue(text, 4, 2);
  if (fields.day < 1 || fields.day > 31) return false;
  fields.hour = FieldValue(text, 7, 2);
  fields.minute = FieldValue(text, 10, 2);
  fields.second = FieldValue(text, 13, 2);
  return text[kTimestampLength - 1] == ' ';
}

int TimestampYear(int month, const DateParts& today) {
  if (month == 12 && today.month == 1) return today.year - 1;
  if (month == 1 && today.month == 12) return today.year + 1;
  return today.year;
}
