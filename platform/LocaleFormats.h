#pragma once

#include <string>

#include "RegionalFormats.h"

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
