/*
 * Converts between calendar dates, times of day and a day count with a fraction. Encoding checks
 * the ranges, then goes through days since 1970 and shifts them to the 1899 origin; decoding
 * undoes the shift. DecodeDate and DecodeTime both split the value with SplitValue, so they agree
 * on the day when rounding reaches midnight.
 */
#include "DateTime.h"

#include <cmath>

#include "Exception.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

DateParts CivilFromDays(std::int64_t z) {
  // Counts from 1 March of year 0 instead, so that a leap day falls at the end of its year. Day 0
  // becomes 719468, which is era 4, year 369 of the era and day 306, and comes out as 1 January
  // 1970.
  z += 719468;
  // Rounds the division down for negative counts too, so the day within the 400-year era is never
  // negative.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and each five of them take 153 days.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = -25569;

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // A month outside 1 to 12 has 0 days, so this refuses it for every day. The result is left
  // untouched on failure.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
  const std::int64_t days =
      DaysSinceUnixEpoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      kEpochOffset;
  result = static_cast<double>(days);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result)) {
    throw EConvertError("Invalid argument to date encode");
  }
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return false;
  }
  // At most 86399999, which fits an int; noon is 43200000 and gives 0.5.
  const int ms = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
  result = ms / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime result = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, result)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return result;
}

namespace {

// Whole days and milliseconds of the day, with a rounded-up day carried over.
void SplitValue(TDateTime value, std::int64_t& days, std::int64_t& ms) {
  // Rounding down keeps the time of day positive before 1899 as well: -1.25 is day -2 at 18:00.
  days = static_cast<std::int64_t>(std::floor(value));
  ms = std::llround((value - static_cast<double>(days)) * kMsPerDay);
  // A time within half a millisecond of midnight rounds to a full day, which would otherwise
  // decode as hour 24.
  if (ms >= static_cast<std::int64_t>(kMsPerDay)) {
    ++days;
    ms = 0;
  }
}

}  // namespace

DateParts DecodeDate(TDateTime value) {
  std::int64_t days = 0;
  std::int64_t ms = 0;
  SplitValue(value, days, ms);
  return CivilFromDays(days + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
  std::int64_t days = 0;
  std::int64_t ms = 0;
  SplitValue(value, days, ms);
  TimeParts t;
  t.millisecond = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.hour = static_cast<int>(ms / 3600000);
  return t;
}
