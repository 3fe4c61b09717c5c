/*
 * Checks three layers of regional text: writing a date and time by a given set of formats,
 * translating a locale's format texts into such a set, and publishing one set that callers share.
 * The writer and the translator run on tables of hand-made input, so those cases do not depend on
 * the locales a machine has. The later tests read locales by name, and the last one changes the
 * shared set and ends by reloading it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DateTime.h"
#include "DateTimeText.h"
#include "LocaleFormats.h"
#include "RegionalFormats.h"
#include "UserRegionalFormats.h"

namespace {

TDateTime At(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, ms);
}

// The slash in a pattern stands for DateSeparator, so "dd/mm/yyyy" with "." writes 05.03.2024.
// Several expected sets below start from this one and change single fields.
RegionalFormats German() {
  RegionalFormats f;
  f.ShortDateFormat = "dd/mm/yyyy";
  f.DateSeparator = ".";
  f.TwelveHour = false;
  f.HourLeadingZero = true;
  f.TimeAMString = "";
  f.TimePMString = "";
  return f;
}

RegionalFormats DesignatorFirst() {
  RegionalFormats f;
  f.ShortDateFormat = "yyyy/mm/dd";
  f.DateSeparator = "-";
  f.HourLeadingZero = true;
  f.TimeAMString = "AM";
  f.TimePMString = "PM";
  f.DesignatorFirst = true;
  return f;
}

struct TextCase {
  const char* name;
  RegionalFormats formats;
  TDateTime value;
  const char* expected;
};

}  // namespace

TEST(DateTimeTextTest, WritesDateAndTimeInTheGivenFormats) {
  const RegionalFormats fallback;
  // A time of 00:00:00 is left out, judged by whole seconds: 00:00:00.999 still gives the bare
  // date, while 00:00:01 gives "12:00:01 am". On the 12-hour clock hours 0 and 12 both read 12,
  // and 14 reads 2.
  const TextCase cases[] = {
      {"fallback afternoon", fallback, At(2024, 3, 5, 14, 7, 9), "3/5/24 2:07:09 pm"},
      {"fallback morning", fallback, At(2024, 3, 5, 9, 5, 3), "3/5/24 9:05:03 am"},
      {"fallback hour 0", fallback, At(2024, 3, 5, 0, 0, 1), "3/5/24 12:00:01 am"},
      {"fallback noon", fallback, At(2024, 12, 25, 12, 0, 0), "12/25/24 12:00:00 pm"},
      {"fallback last second", fallback, At(2009, 11, 30, 23, 59, 59), "11/30/09 11:59:59 pm"},
      {"fallback midnight", fallback, At(2024, 3, 5, 0, 0, 0), "3/5/24"},
      {"midnight ignores ms", fallback, At(2024, 3, 5, 0, 0, 0, 999), "3/5/24"},
      {"one minute past midnight", fallback, At(2024, 3, 5, 0, 1, 0), "3/5/24 12:01:00 am"},
      {"german", German(), At(2024, 3, 5, 14, 7, 9), "05.03.2024 14:07:09"},
      {"german morning", German(), At(2024, 3, 5, 0, 0, 1), "05.03.2024 00:00:01"},
      {"german midnight", German(), At(2024, 3, 5, 0, 0, 0), "05.03.2024"},
      {"designator first", DesignatorFirst(), At(2024, 3, 5, 9, 5, 3), "2024-03-05 AM 09:05:03"},
      {"designator first pm", DesignatorFirst(), At(2024, 3, 5, 12, 30, 0),
       "2024-03-05 PM 12:30:00"},
      {"day zero", fallback, 0.0, "12/30/99"},
      {"before day zero", German(), At(1899, 12, 29, 6, 0, 0), "29.12.1899 06:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateTimeText(c.value, c.formats), c.expected);
  }
}

TEST(DateTimeTextTest, PatternLiteralsAndLettersOfEitherCase) {
  RegionalFormats f;
  // Only the slash outside the quotes becomes the separator: YYYY gives 2024, the quoted part
  // stays "y/", and M/D gives 3-5.
  f.ShortDateFormat = "YYYY\"y/\"M/D";
  f.DateSeparator = "-";
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 0, 0, 0), f), "2024y/3-5");
  // Single quotes work too; without them the "d" of "de" would count as a day field.
  f.ShortDateFormat = "dd 'de' mm";
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 0, 0, 0), f), "05 de 03");
}

TEST(DateTimeTextTest, EmptyDesignatorAddsNoSpace) {
  RegionalFormats f;
  f.TimePMString = "";
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 13, 0, 0), f), "3/5/24 1:00:00");
}

TEST(DateTimeTextTest, ValuesOutsideTheCalendarGiveAnEmptyText) {
  const RegionalFormats f;
  // NaN, infinity and 1e300 fit no integer day count, so they must be caught before any
  // conversion. 3e6 is an ordinary number, but that many days after 1899 lies beyond the year
  // 9999.
  for (const double value : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -1e300, 1e300, 3e6}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(DateTimeText(value, f), "");
  }
  // The first and last calendar days are still written; the two-digit year shortens 1 to "01" and
  // 9999 to "99".
  EXPECT_EQ(DateTimeText(At(1, 1, 1, 0, 0, 0), f), "1/1/01");
  EXPECT_EQ(DateTimeText(At(9999, 12, 31, 23, 59, 59), f), "12/31/99 11:59:59 pm");
}

TEST(RegionalFormatsTest, TranslatesLocaleFormats) {
  struct Case {
    const char* name;
    // The texts go in by position: date format, time format, the 12-hour format that %r stands
    // for, then the two designators.
    LangInfoTexts texts;
    RegionalFormats expected;
  };
  RegionalFormats us;
  us.ShortDateFormat = "mm/dd/yyyy";
  us.HourLeadingZero = true;
  us.TimeAMString = "AM";
  us.TimePMString = "PM";
  RegionalFormats iso = German();
  iso.ShortDateFormat = "yyyy/mm/dd";
  iso.DateSeparator = "-";
  RegionalFormats noZeros = German();
  noZeros.ShortDateFormat = "d/m/yy";
  noZeros.HourLeadingZero = false;
  // %P puts the designator in lower case, so "AM" is expected as "am", and its place before %l
  // sets DesignatorFirst.
  RegionalFormats lowerBefore = DesignatorFirst();
  lowerBefore.ShortDateFormat = "yyyy/m/d";
  lowerBefore.DateSeparator = ".";
  lowerBefore.HourLeadingZero = false;
  lowerBefore.TimeAMString = "am";
  lowerBefore.TimePMString = "pm";
  RegionalFormats quoted = German();
  quoted.ShortDateFormat = "dd/mm/yyyy\"y\"";
  quoted.DateSeparator = "-";
  quoted.TimeSeparator = ".";
  // The text between date fields becomes DateSeparator, and the pattern gets a slash there. Other
  // literal text is quoted, so the "y" after %Y cannot be taken for a year field.
  const Case cases[] = {
      {"de_DE", {"%d.%m.%Y", "%T", "", "", ""}, German()},
      {"en_US", {"%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM"}, us},
      {"iso", {"%F", "%H:%M:%S", "", "", ""}, iso},
      {"no padding", {"%e.%-m.%y", "%k:%M:%S", "", "", ""}, noZeros},
      {"designator before, lower case", {"%Y.%-m.%-d", "%P %l:%M:%S", "", "AM", "PM"}, lowerBefore},
      {"literal text", {"%d-%m-%Yy", "%H.%M.%S", "", "", ""}, quoted},
      {"names left out",
       {"%a %d.%m.%Y", "%T %Z", "", "", ""},
       [] {
         RegionalFormats f = German();
         // %a is dropped, but the space that followed it stays in the pattern.
         f.ShortDateFormat = " dd/mm/yyyy";
         return f;
       }()},
      {"no fields keeps defaults",
       {"%a", "%Z", "", "", ""},
       [] {
         // With no usable field the patterns and separators keep their defaults, yet the empty
         // designators still replace the default ones.
         RegionalFormats f;
         f.TimeAMString = "";
         f.TimePMString = "";
         return f;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RegionalFormats got = FormatsFromLangInfo(c.texts);
    EXPECT_EQ(got.ShortDateFormat, c.expected.ShortDateFormat);
    EXPECT_EQ(got.DateSeparator, c.expected.DateSeparator);
    EXPECT_EQ(got.TimeSeparator, c.expected.TimeSeparator);
    EXPECT_EQ(got.TwelveHour, c.expected.TwelveHour);
    EXPECT_EQ(got.HourLeadingZero, c.expected.HourLeadingZero);
    EXPECT_EQ(got.TimeAMString, c.expected.TimeAMString);
    EXPECT_EQ(got.TimePMString, c.expected.TimePMString);
    EXPECT_EQ(got.DesignatorFirst, c.expected.DesignatorFirst);
  }
}

TEST(RegionalFormatsTest, SelfReferringAmPmFormatEnds) {
  // %r expands to the third text, which is %r again, so an unbounded expansion would never return.
  // The date part must still come through.
  const RegionalFormats got = FormatsFromLangInfo({"%D", "%r", "%r", "a", "p"});
  EXPECT_EQ(got.ShortDateFormat, "mm/dd/yy");
}

TEST(RegionalFormatsTest, CPosixAndMissingLocalesGiveTheFallback) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadRegionalFormats(name), RegionalFormats{});
  }
}

TEST(RegionalFormatsTest, ReadsInstalledLocales) {
  const RegionalFormats german = ReadRegionalFormats("de_DE.UTF-8");
  // An unavailable locale reads as the default set, so equality with it serves as the test for
  // "not installed". The skip leaves the test at once; the German checks come first and so run
  // even without en_US.
  if (german == RegionalFormats{}) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 14, 7, 9), german), "05.03.2024 14:07:09");
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 0, 0, 0), german), "05.03.2024");
  const RegionalFormats us = ReadRegionalFormats("en_US.UTF-8");
  if (us == RegionalFormats{}) GTEST_SKIP() << "en_US.UTF-8 is not installed";
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 14, 7, 9), us), "03/05/2024 02:07:09 PM");
}

TEST(UserRegionalFormatsTest, PublishedFormatsReplaceTheSnapshotNotItsCopies) {
  SetUserRegionalFormats(German());
  // This snapshot is held across the next publication and must go on reading as German, so a
  // reader never sees its formats change midway.
  const auto before = UserRegionalFormats();
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 14, 7, 9)), "05.03.2024 14:07:09");
  SetUserRegionalFormats(RegionalFormats{});
  EXPECT_EQ(DateTimeText(At(2024, 3, 5, 14, 7, 9)), "3/5/24 2:07:09 pm");
  EXPECT_EQ(*before, German());
  // Reloading also discards the set published above, so it does not linger for later tests in the
  // same process.
  ReloadUserRegionalFormats();
  EXPECT_EQ(*UserRegionalFormats(), ReadRegionalFormats());
}
