/*
 * Pins down dates as a count of days whose fraction is the time of day, and the exceptions for
 * values outside the calendar or the clock. Encoding and decoding are checked against each other
 * at the last millisecond of a leap day.
 */
#include <gtest/gtest.h>

#include "DateTime.h"
#include "Exception.h"

TEST(DateTimeTest, EncodesDaysSinceEpochDay) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  // Days before the epoch day count downwards from 0.
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
}

TEST(DateTimeTest, RefusesDatesThatDoNotExist) {
  // Century years are leap years only when 400 divides them, so February 29 exists in 2000 but not
  // in 1900.
  struct Case {
    int y, m, d;
    bool valid;
  } cases[] = {{2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false},
               {2000, 2, 29, true},  {2023, 4, 31, false}, {2023, 0, 1, false},
               {2023, 13, 1, false}, {2023, 1, 0, false},  {2023, 12, 31, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    if (c.valid) {
      EXPECT_NO_THROW(EncodeDate(c.y, c.m, c.d));
    } else {
      EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
  }
}

TEST(DateTimeTest, RefusesTimesOutOfRange) {
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(10, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(10, 0, 60, 0), EConvertError);
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTimeTest, DecodesWhatWasEncoded) {
  // One millisecond before midnight: a rounding error upwards would change the day and every time
  // field.
  const TDateTime value = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
  const DateParts d = DecodeDate(value);
  const TimeParts t = DecodeTime(value);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.millisecond, 999);
}
