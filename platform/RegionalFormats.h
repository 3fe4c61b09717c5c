#pragma once

#include <string>

#include "DateTime.h"

// The user's settings for writing a date and a time, as a plain value that any
// thread may read once it has a copy. Read from a locale by LocaleFormats.h,
// used by DateTimeText.h. The defaults are the settings used where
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
