#include "Rfc5424Timestamp.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "ByteClassScan.h"

namespace {

using byte_class_scan::BytesOutside;
using byte_class_scan::FirstStopIndex;
using byte_class_scan::kEachByte;
using byte_class_scan::WordAt;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * 1000;
// 1970-01-01 counted in days from 1899-12-30.
constexpr std::int64_t kUnixEpochDay = 25569;
// 0001-01-01 and 9999-12-31 counted in days from 1970-01-01: the dates that a
// date and time value can show.
constexpr std::int64_t kFirstUnixDay = -719162;
constexpr std::int64_t kLastUnixDay = 2932896;
constexpr std::size_t kMaxFractionDigits = 6;
// "YYYY-MM-DDThh:mm:ss" and "+hh:mm".
constexpr std::size_t kDateTimeLength = 19;
constexpr std::size_t kOffsetLength = 6;
// A time zone's offset is asked of the system once per quarter of an hour of
// UTC and thread; offsets change only at such boundaries.
constexpr std::int64_t kOffsetBlockSeconds = 900;
constexpr std::size_t kOffsetCacheSize = 16;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitAt(const char* s, std::size_t index) { return s[index] - '0'; }

// The `count` digits at `digits` as a number; false when one is no digit.
template <std::size_t count>
bool ReadDigits(const char* digits, int& value) {
  unsigned number = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned digit = static_cast<unsigned char>(digits[i]) - unsigned{'0'};
    if (digit > 9) return false;
    number = number * 10 + digit;
  }
  value = static_cast<int>(number);
  return true;
}

// Eight bytes of a fixed layout: digits where the pattern has '0', the
// pattern's own bytes elsewhere. Checked as one word: the date and time are
// the longest fixed part of a header.
struct WordLayout {
  std::uint64_t digitBytes = 0;
  std::uint64_t literalBytes = 0;
  std::uint64_t literals = 0;
};

constexpr WordLayout LayoutOf(std::string_view pattern) {
  WordLayout layout;
  for (std::size_t i = 0; i < sizeof(std::uint64_t); ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(pattern[i]);
    if (pattern[i] == '0') {
      layout.digitBytes |= std::uint64_t{0xFF} << (8 * i);
    } else {
      layout.literalBytes |= std::uint64_t{0xFF} << (8 * i);
      layout.literals |= byte << (8 * i);
    }
  }
  return layout;
}

// "YYYY-MM-DDThh:mm:ss" as three words: bytes 0 to 7, 8 to 15 and 11 to 18.
constexpr WordLayout kDateLayout = LayoutOf("0000-00-");
constexpr WordLayout kDayAndHourLayout = LayoutOf("00T00:00");
constexpr WordLayout kTimeLayout = LayoutOf("00:00:00");

bool MatchesLayout(std::uint64_t word, const WordLayout& layout) {
  if ((word & layout.literalBytes) != layout.literals) return false;
  // The separators become digits, so that only the digit bytes can fail.
  const std::uint64_t digits = (word & layout.digitBytes) | (kEachByte * '0' & layout.literalBytes);
  return BytesOutside(digits, '0', '9') == 0;
}

// Every month has 28 days: only the last days of a month need the calendar.
bool DateExists(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= 28 || day <= DaysInMonth(year, month);
}

// "YYYY-MM-DD" at `s`, which holds at least kDateTimeLength bytes.
bool ReadDate(const char* s, Rfc5424Time& time) {
  if (!MatchesLayout(WordAt(s), kDateLayout) || !IsDigit(s[8]) || !IsDigit(s[9])) return false;
  time.year = ((DigitAt(s, 0) * 10 + DigitAt(s, 1)) * 10 + DigitAt(s, 2)) * 10 + DigitAt(s, 3);
  time.month = DigitAt(s, 5) * 10 + DigitAt(s, 6);
  time.day = DigitAt(s, 8) * 10 + DigitAt(s, 9);
  if (!DateExists(time.year, time.month, time.day)) return false;
  time.unixDay = DaysSinceUnixEpoch(time.year, static_cast<unsigned>(time.month),
                                    static_cast<unsigned>(time.day));
  return true;
}

// The date of the last time stamp read on this thread, with its ten bytes:
// a sender stamps its messages with today's date, so most stamps repeat it.
struct KnownDate {
  std::uint64_t firstBytes = 0;
  std::uint16_t dayBytes = 0;
  int year = 0;  // 0 while none is known
  int month = 0;
  int day = 0;
  std::int64_t unixDay = 0;
};

bool ReadKnownOrNewDate(const char* s, Rfc5424Time& time) {
  thread_local KnownDate known;
  const std::uint64_t firstBytes = WordAt(s);
  std::uint16_t dayBytes = 0;
  std::memcpy(&dayBytes, s + 8, sizeof dayBytes);
  if (known.year == 0 || firstBytes != known.firstBytes || dayBytes != known.dayBytes) {
    if (!ReadDate(s, time)) return false;
    known = {firstBytes, dayBytes, time.year, time.month, time.day, time.unixDay};
    return true;
  }
  time.year = known.year;
  time.month = known.month;
  time.day = known.day;
  time.unixDay = known.unixDay;
  return true;
}

// "YYYY-MM-DDThh:mm:ss" at `s`, which holds at least kDateTimeLength bytes.
bool ReadDateAndTime(const char* s, Rfc5424Time& time) {
  if (!MatchesLayout(WordAt(s + 8), kDayAndHourLayout) ||
      !MatchesLayout(WordAt(s + 11), kTimeLayout) || !ReadKnownOrNewDate(s, time)) {
    return false;
  }
  time.hour = DigitAt(s, 11) * 10 + DigitAt(s, 12);
  time.minute = DigitAt(s, 14) * 10 + DigitAt(s, 15);
  time.second = DigitAt(s, 17) * 10 + DigitAt(s, 18);
  return time.hour <= 23 && time.minute <= 59 && time.second <= 59;
}

// The number of digits from `first` on, counted to at most 8: a fraction has
// at most 6, so one word shows whether it is too long.
std::size_t FractionDigits(std::string_view text, std::size_t first) {
  if (text.size() - first >= sizeof(std::uint64_t)) {
    const std::uint64_t stops = BytesOutside(WordAt(text.data() + first), '0', '9');
    return stops != 0 ? FirstStopIndex(stops) : sizeof(std::uint64_t);
  }
  std::size_t end = first;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - first;
}

// An optional "." with 1 to 6 digits, of which the first three give the
// milliseconds.
bool ReadFraction(std::string_view text, std::size_t& cursor, Rfc5424Time& time) {
  time.millisecond = 0;
  if (cursor >= text.size() || text[cursor] != '.') return true;
  const std::size_t first = cursor + 1;
  const std::size_t digits = FractionDigits(text, first);
  if (digits < 1 || digits > kMaxFractionDigits) return false;
  cursor = first + digits;
  const char* s = text.data() + first;
  const int tenths = DigitAt(s, 0);
  const int hundredths = digits > 1 ? DigitAt(s, 1) : 0;
  const int thousandths = digits > 2 ? DigitAt(s, 2) : 0;
  time.millisecond = tenths * 100 + hundredths * 10 + thousandths;
  return true;
}

// "Z", or "+hh:mm" or "-hh:mm".
bool ReadOffset(std::string_view text, std::size_t& cursor, Rfc5424Time& time) {
  if (cursor >= text.size()) return false;
  const char* s = text.data() + cursor;
  if (*s == 'Z') {
    time.offsetMinutes = 0;
    ++cursor;
    return true;
  }
  int hours = 0;
  int minutes = 0;
  if (text.size() - cursor < kOffsetLength || (*s != '+' && *s != '-') ||
      !ReadDigits<2>(s + 1, hours) || s[3] != ':' || !ReadDigits<2>(s + 4, minutes) || hours > 23 ||
      minutes > 59) {
    return false;
  }
  const int sign = *s == '-' ? -1 : 1;
  time.offsetMinutes = sign * (hours * 60 + minutes);
  cursor += kOffsetLength;
  return true;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  // Instants since 1970 need no correction.
  if (value >= 0) return value / divisor;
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

std::size_t Rfc5424TimeEnd(std::string_view text, std::size_t start, Rfc5424Time& time) {
  if (start > text.size() || text.size() - start < kDateTimeLength) return kNoRfc5424Time;
  if (!ReadDateAndTime(text.data() + start, time)) return kNoRfc5424Time;
  std::size_t cursor = start + kDateTimeLength;
  if (!ReadFraction(text, cursor, time) || !ReadOffset(text, cursor, time)) return kNoRfc5424Time;
  return cursor;
}

bool TryLocalDateTimeOf(const Rfc5424Time& time, TDateTime& result) {
  const std::int64_t secondOfDay =
      (time.hour * 60 + time.minute - time.offsetMinutes) * 60 + time.second;
  const std::int64_t utc = time.unixDay * kSecondsPerDay + secondOfDay;
  const std::int64_t localMs = (utc + LocalOffsetSeconds(utc)) * 1000 + time.millisecond;
  const std::int64_t localDay = FloorDiv(localMs, kMsPerDay);
  if (localDay < kFirstUnixDay || localDay > kLastUnixDay) return false;
  const std::int64_t msOfDay = localMs - localDay * kMsPerDay;
  result = static_cast<double>(localDay + kUnixEpochDay) +
           static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
  return true;
}
