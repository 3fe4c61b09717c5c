#pragma once

#include <string>

#include "DateTime.h"

// The user's settings for writing a date and a time, as a plain value that any
// thread may read once it has a copy. The defaults are the settings used where
// the platform gives none (the C and POSIX locales).
struct RegionalFormats {
  // Fields "d"/"dd" (day), "m"/"mm" (month), "yy"/"yyyy" (year); one letter
  // means no leading zero. "/" stands for DateSeparator; text in "..." or
  // '...' is written as it stands, and so is any other character.
  std::string ShortDateFormat = "m/d/yy";
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  bool TwelveHour = true;
  bool HourLeadingZero = false;
  std::string TimeAMString = "am";
  std::string TimePMString = "pm";
  // The morning/afternoon designator stands before the time instead of after it.
  bool DesignatorFirst = false;

  bool operator==(const RegionalFormats&) const = default;
};

// The locale's own descriptions of its formats, as nl_langinfo gives them
// (strftime conversions: D_FMT, T_FMT, T_FMT_AMPM, AM_STR, PM_STR).
struct LangInfoTexts {
  std::string DateFormat;
  std::string TimeFormat;
  std::string TimeFormatAmPm;
  std::string AM;
  std::string PM;
};

// Translates a locale's strftime formats into RegionalFormats. Conversions that
// a short date or a long time cannot show (weekday and month names, ...) are left out.
RegionalFormats FormatsFromLangInfo(const LangInfoTexts& texts);

// Reads the LC_TIME settings of the named locale; "" means the user's (from
// LC_ALL, LC_TIME or LANG). A locale that is C/POSIX or cannot be loaded gives
// the defaults. Touches no global locale state; any thread.
RegionalFormats ReadRegionalFormats(const char* localeName = "");

// The date in ShortDateFormat, then, unless the time of day is 00:00:00 (the
// milliseconds are not looked at), one space and the long time: hours,
// TimeSeparator, two-digit minutes, TimeSeparator, two-digit seconds, with a
// 12-hour clock the designator after or before it, separated by one space.
// Pure arithmetic: no locale or time-zone look-up, safe on any thread.
// A value that is not a date of the years 1 to 9999 gives an empty text.
std::string DateTimeText(TDateTime value, const RegionalFormats& formats);
// The same text appended to `out`, so that a caller reusing `out` allocates nothing.
void AppendDateTimeText(std::string& out, TDateTime value, const RegionalFormats& formats);
