#include "Rfc5424Timestamp.h"

#include <array>
#include <cstdint>
#include <ctime>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * 1000;
// 1970-01-01 counted in days from 1899-12-30.
constexpr std::int64_t kUnixEpochDay = 25569;
constexpr std::size_t kMaxFractionDigits = 6;
// A time zone's offset is asked of the system once per quarter of an hour of
// UTC and thread; offsets change only at such boundaries.
constexpr std::int64_t kOffsetBlockSeconds = 900;
constexpr std::size_t kOffsetCacheSize = 16;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits at `cursor` as a number and moves past them.
bool ReadNumber(std::string_view text, std::size_t& cursor, std::size_t count, int& value) {
  if (text.size() - cursor < count) return false;
  value = 0;
  for (std::size_t end = cursor + count; cursor < end; ++cursor) {
    if (!IsDigit(text[cursor])) return false;
    value = value * 10 + (text[cursor] - '0');
  }
  return true;
}

bool ReadChar(std::string_view text, std::size_t& cursor, char expected) {
  if (cursor >= text.size() || text[cursor] != expected) return false;
  ++cursor;
  return true;
}

bool ReadFullDate(std::string_view text, std::size_t& cursor, Rfc5424Time& time) {
  return ReadNumber(text, cursor, 4, time.year) && ReadChar(text, cursor, '-') &&
         ReadNumber(text, cursor, 2, time.month) && ReadChar(text, cursor, '-') &&
         ReadNumber(text, cursor, 2, time.day) && time.year >= 1 &&
         time.day <= DaysInMonth(time.year, time.month) && time.day >= 1;
}

bool ReadPartialTime(std::string_view text, std::size_t& cursor, Rfc5424Time& time) {
  return ReadNumber(text, cursor, 2, time.hour) && ReadChar(text, cursor, ':') &&
         ReadNumber(text, cursor, 2, time.minute) && ReadChar(text, cursor, ':') &&
         ReadNumber(text, cursor, 2, time.second) && time.hour <= 23 && time.minute <= 59 &&
         time.second <= 59;
}

// An optional "." with 1 to 6 digits.
bool ReadFraction(std::string_view text, std::size_t& cursor, Rfc5424Time& time) {
  time.millisecond = 0;
  if (cursor >= text.size() || text[cursor] != '.') return true;
  ++cursor;
  std::size_t digits = 0;
  int scale = 100;
  for (; cursor < text.size() && IsDigit(text[cursor]); ++cursor, ++digits) {
    time.millisecond += (text[cursor] - '0') * scale;
    scale /= 10;
  }
  return digits >= 1 && digits <= kMaxFractionDigits;
}

bool ReadOffset(std::string_view text, std::size_t& cursor, Rfc5424Time& time) {
  if (ReadChar(text, cursor, 'Z')) {
    time.offsetMinutes = 0;
    return true;
  }
  if (cursor >= text.size() || (text[cursor] != '+' && text[cursor] != '-')) return false;
  const int sign = text[cursor++] == '-' ? -1 : 1;
  int hours = 0;
  int minutes = 0;
  if (!ReadNumber(text, cursor, 2, hours) || !ReadChar(text, cursor, ':') ||
      !ReadNumber(text, cursor, 2, minutes) || hours > 23 || minutes > 59) {
    return false;
  }
  time.offsetMinutes = sign * (hours * 60 + minutes);
  return true;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return quotient * divisor > value ? quotient - 1 : quotient;
}

// Seconds east of UTC of this machine's zone at the UTC second `utc`. A few
// quarters of an hour are kept per thread, so that senders whose clocks
// differ do not ask the time-zone database for every message.
std::int64_t LocalOffsetSeconds(std::int64_t utc) {
  struct Entry {
    std::int64_t block = INT64_MIN;
    std::int64_t offset = 0;
  };
  thread_local std::array<Entry, kOffsetCacheSize> cache;
  const std::int64_t block = FloorDiv(utc, kOffsetBlockSeconds);
  Entry& entry = cache[static_cast<std::uint64_t>(block) % kOffsetCacheSize];
  if (entry.block != block) {
    const auto second = static_cast<std::time_t>(utc);
    std::tm local{};
    entry.offset = localtime_r(&second, &local) != nullptr ? local.tm_gmtoff : 0;
    entry.block = block;
  }
  return entry.offset;
}

}  // namespace

bool ReadRfc5424Time(std::string_view text, Rfc5424Time& time) {
  std::size_t cursor = 0;
  return ReadFullDate(text, cursor, time) && ReadChar(text, cursor, 'T') &&
         ReadPartialTime(text, cursor, time) && ReadFraction(text, cursor, time) &&
         ReadOffset(text, cursor, time) && cursor == text.size();
}

TDateTime LocalDateTimeOf(const Rfc5424Time& time) {
  TDateTime date = 0;
  if (!TryEncodeDate(time.year, time.month, time.day, date)) return 0;
  const auto day = static_cast<std::int64_t>(date);
  const std::int64_t secondOfDay =
      (time.hour * 60 + time.minute - time.offsetMinutes) * 60 + time.second;
  const std::int64_t utc = (day - kUnixEpochDay) * kSecondsPerDay + secondOfDay;
  const std::int64_t localMs = (utc + LocalOffsetSeconds(utc)) * 1000 + time.millisecond;
  const std::int64_t localDay = FloorDiv(localMs, kMsPerDay);
  const std::int64_t msOfDay = localMs - localDay * kMsPerDay;
  return static_cast<double>(localDay + kUnixEpochDay) +
         static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
}
