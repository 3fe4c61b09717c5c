/*
 * Writes a date and time as text by the user's regional formats. AppendDateTimeText refuses values
 * out of range, decodes the rest, then lets AppendDate walk the date pattern and AppendTime add
 * the clock part when it is not midnight. All helpers append to the caller's string, so text
 * already in it stays.
 */
#include "DateTimeText.h"

#include <cmath>

#include "RegionalFormats.h"

namespace {

// Digits come out lowest first and are then appended backwards: 7 with two digits is held as "70"
// and written as "07".
void AppendNumber(std::string& out, int value, int minDigits) {
  char digits[12];
  int count = 0;
  auto rest = static_cast<unsigned>(value < 0 ? -value : value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count < minDigits) digits[count++] = '0';
  while (count > 0) out += digits[--count];
}

// Runs of d, m or y in either case become numbers. The pattern "dd/MM/yyyy" with the separator "."
// gives 05.03.2024 for 5 March 2024.
void AppendDate(std::string& out, const DateParts& date, const RegionalFormats& formats) {
  const std::string& pattern = formats.ShortDateFormat;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == 'd' || lower == 'm' || lower == 'y') {
      std::size_t run = 1;
      while (i + run < pattern.size() && (pattern[i + run] | 0x20) == lower) ++run;
      if (lower == 'd') AppendNumber(out, date.day, run >= 2 ? 2 : 1);
      if (lower == 'm') AppendNumber(out, date.month, run >= 2 ? 2 : 1);
      if (lower == 'y') {
        // One or two letters give the last two digits, so 2007 becomes 07; longer runs give four.
        if (run <= 2)
          AppendNumber(out, date.year % 100, 2);
        else
          AppendNumber(out, date.year, 4);
      }
      i += run;
    } else if (c == '"' || c == '\'') {
      const std::size_t end = pattern.find(c, i + 1);
      // Quoted text is copied without its quotes; when the closing quote is absent, the rest of
      // the pattern counts as quoted.
      const std::size_t stop = end == std::string::npos ? pattern.size() : end;
      out.append(pattern, i + 1, stop - i - 1);
      i = stop == pattern.size() ? stop : stop + 1;
    } else {
      if (c == '/')
        out += formats.DateSeparator;
      else
        out += c;
      ++i;
    }
  }
}

void AppendTime(std::string& out, const TimeParts& time, const RegionalFormats& formats) {
  int hour = time.hour;
  const std::string* designator = nullptr;
  if (formats.TwelveHour) {
    designator = hour < 12 ? &formats.TimeAMString : &formats.TimePMString;
    // Hours 0 and 12 both show as 12, and 13 as 1. The designator is chosen before this, while the
    // hour still tells morning from afternoon.
    hour %= 12;
    if (hour == 0) hour = 12;
    // An empty designator is dropped so that no stray space is written for it.
    if (designator->empty()) designator = nullptr;
  }
  if (designator != nullptr && formats.DesignatorFirst) {
    out += *designator;
    out += ' ';
  }
  AppendNumber(out, hour, formats.HourLeadingZero ? 2 : 1);
  out += formats.TimeSeparator;
  AppendNumber(out, time.minute, 2);
  out += formats.TimeSeparator;
  AppendNumber(out, time.second, 2);
  if (designator != nullptr && !formats.DesignatorFirst) {
    out += ' ';
    out += *designator;
  }
}

// 1 January 0001 and 1 January 10000 as day counts.
constexpr TDateTime kFirstDay = -693593.0;
constexpr TDateTime kEndDay = 2958466.0;

}  // namespace

std::string DateTimeText(TDateTime value, const RegionalFormats& formats) {
  std::string out;
  out.reserve(32);
  AppendDateTimeText(out, value, formats);
  return out;
}

void AppendDateTimeText(std::string& out, TDateTime value, const RegionalFormats& formats) {
  // Tested before decoding, because converting a NaN, an infinity or a huge value to an integer is
  // undefined.
  if (!std::isfinite(value) || value < kFirstDay || value >= kEndDay) return;
  const DateParts date = DecodeDate(value);
  const TimeParts time = DecodeTime(value);
  AppendDate(out, date, formats);
  if (time.hour != 0 || time.minute != 0 || time.second != 0) {
    out += ' ';
    AppendTime(out, time, formats);
  }
}
