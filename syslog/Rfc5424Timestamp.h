#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DateTime.h"

// The TIMESTAMP of an RFC 5424 header: FULL-DATE "T" FULL-TIME with 1 to 6
// fraction digits and "Z" or "+hh:mm"/"-hh:mm". Safe to call from any thread.

struct Rfc5424Time {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;       // the first three fraction digits; the rest is dropped
  int offsetMinutes = 0;     // east of UTC
  std::int64_t unixDay = 0;  // the date as days since 1970-01-01
};

inline constexpr std::size_t kNoRfc5424Time = std::string_view::npos;

// Reads the time stamp that starts at `start`: the index just after it, or
// kNoRfc5424Time unless one stands there, well formed and naming a date and
// time that exist: no 30 February, no hour 24, no leap second, an offset of
// at most 23:59. (An index returned, not moved through a reference, stays in
// a register.)
std::size_t Rfc5424TimeEnd(std::string_view text, std::size_t start, Rfc5424Time& time);

// The instant of `time`, as Rfc5424TimeEnd read it, as a date and time of
// this machine's time zone. False when that local date falls outside the
// years 1 to 9999, which a date and time value cannot show.
bool TryLocalDateTimeOf(const Rfc5424Time& time, TDateTime& result);
