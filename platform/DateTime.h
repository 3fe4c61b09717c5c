#pragma once

#include <cstdint>

// A local date and time: days since 30 December 1899, the time of day as fraction.
using TDateTime = double;

struct DateParts {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct TimeParts {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar,
// negative before it (H. Hinnant's algorithm). The date must exist. Inline,
// as the syslog parser converts a time stamp for every message.
inline std::int64_t DaysSinceUnixEpoch(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeapYear(int year);
// Days of `month` (1..12) in `year`; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Gregorian date 1..9999 to days since 1899-12-30; false when the date does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Raises EConvertError when the date does not exist.
TDateTime EncodeDate(int year, int month, int day);

// Time of day as fraction; false unless hour 0..23, minute and second 0..59, ms 0..999.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
// Raises EConvertError when the time is out of range.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// For values from 1 January 0001 on.
DateParts DecodeDate(TDateTime value);
// Rounded to the millisecond.
TimeParts DecodeTime(TDateTime value);
