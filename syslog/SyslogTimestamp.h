#pragma once

#include <cstddef>
#include <string_view>

#include "DateTime.h"

// The pieces of a BSD syslog time stamp "Mmm dd hh:mm:ss " (no year).
// Safe to call from any thread.

inline constexpr std::size_t kTimestampLength = 16;

struct TimestampFields {
  int month = 0;  // 0 when the abbreviation is none of the twelve
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// 1..12 for "JAN".."DEC" in any letter case, else 0.
int MonthFromAbbreviation(std::string_view text);

// Reads the fields of a stamp. False when the text is not 16 bytes long, its
// day is outside 1..31 or its 16th byte is not a space. The separators are not
// examined; a number field that is no integer reads as 0. Month, hour, minute
// and second are not range-checked here (the date and time encoding does that).
bool SplitTimestamp(std::string_view text, TimestampFields& fields);

// The year of a stamp of `month` read on `today`: a December stamp read in
// January is of the previous year, a January stamp read in December of the
// next; any other is of the current year.
int TimestampYear(int month, const DateParts& today);
