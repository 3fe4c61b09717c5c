/*
 * Checks the text helpers for month names, list lookup, splitting and leading alphanumerics,
 * mostly at their edges: empty input, near misses and bytes above ASCII.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "SyslogTimestamp.h"
#include "TextFunctions.h"

TEST(TextFunctions, MonthFromAbbreviationIgnoresLetterCaseOnly) {
  // 0 means no month: the whole text must match, so one letter too many, one too few or a leading
  // space all fail.
  const std::pair<const char*, int> cases[] = {
      {"JAN", 1},  {"jan", 1}, {"Feb", 2}, {"mAY", 5}, {"dec", 12},   {"DEC", 12},
      {"JANU", 0}, {"JA", 0},  {"", 0},    {"J4N", 0}, {"\xC4PR", 0}, {" JAN", 0}};
  for (const auto& [text, month] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MonthFromAbbreviation(text), month);
  }
}

TEST(TextFunctions, IndexOfTextComparesExactlyOrIgnoringCase) {
  // "beta" stands twice so that the expected 1, not 2, shows that the first match wins.
  const std::array<std::string_view, 3> items = {"Alpha", "beta", "beta"};
  EXPECT_EQ(IndexOfText("beta", items, true), 1);
  EXPECT_EQ(IndexOfText("BETA", items, true), -1);
  EXPECT_EQ(IndexOfText("BETA", items, false), 1);
  EXPECT_EQ(IndexOfText("alpha", items, false), 0);
  EXPECT_EQ(IndexOfText("alph", items, false), -1);
}

TEST(TextFunctions, SplitAtDelimiterGivesThePartBeforeAndKeepsThePartAfter) {
  struct Case {
    const char* text;
    bool remove;
    const char* before;
    const char* left;
  };
  // Without a delimiter the whole text is the part before; removing then leaves "", while not
  // removing leaves "abc" untouched.
  const Case cases[] = {{"a::b::c", true, "a", "b::c"},
                        {"a::b", false, "a", "a::b"},
                        {"abc", true, "abc", ""},
                        {"abc", false, "abc", "abc"},
                        {"::", true, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // SplitAtDelimiter changes its argument, so each case needs a fresh string of its own.
    std::string text = c.text;
    EXPECT_EQ(SplitAtDelimiter(text, "::", c.remove), c.before);
    EXPECT_EQ(text, c.left);
  }
}

TEST(TextFunctions, LeadingAlphanumericsStopsAtTheFirstOtherByte) {
  EXPECT_EQ(LeadingAlphanumerics("Cron2-x"), "Cron2");
  EXPECT_EQ(LeadingAlphanumerics("-x"), "");
  // The byte above ASCII ends the run, so the z after it is not reached.
  EXPECT_EQ(LeadingAlphanumerics("ab\xC4z"), "ab");
}
