#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DateTime.h"

// The TIMESTAMP of an RFC 5424 header: FULL-DATE "T" FULL-TIME with 1 to 6
// fraction digits and "Z" or "+hh:mm"/"-hh:mm". Safe to call from any thread.

// Set by ReadRfc5424Time only, and not initialised before: one is made for
// every datagram that starts like RFC 5424 (value-initialise it with {}
// where zeros are wanted).
struct Rfc5424Time {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int millisecond;       // the first three fraction digits; the rest is dropped
  int offsetMinutes;     // east of UTC
  std::int64_t unixDay;  // the date as days since 1970-01-01
};

// Reads the time stamp that starts at `cursor` and moves the cursor past it.
// False unless one stands there, well formed and naming a date and time that
// exist: no 30 February, no hour 24, no leap second, an offset of at most
// 23:59. The cursor is undefined after a false result.
bool ReadRfc5424Time(std::string_view text, std::size_t& cursor, Rfc5424Time& time);

// The instant of `time`, as ReadRfc5424Time read it, as a date and time of
// this machine's time zone.
TDateTime LocalDateTimeOf(const Rfc5424Time& time);
