#pragma once

#include <string>

#include "DateTime.h"

struct RegionalFormats;

// The date in ShortDateFormat, then, unless the time of day is 00:00:00 (the
// milliseconds are not looked at), one space and the long time: hours,
// TimeSeparator, two-digit minutes, TimeSeparator, two-digit seconds, with a
// 12-hour clock the designator after or before it, separated by one space.
// Pure arithmetic: no locale or time-zone look-up, safe on any thread.
// A value that is not a date of the years 1 to 9999 gives an empty text.
std::string DateTimeText(TDateTime value, const RegionalFormats& formats);
// The same text appended to `out`, so that a caller reusing `out` allocates nothing.
void AppendDateTimeText(std::string& out, TDateTime value, const RegionalFormats& formats);
