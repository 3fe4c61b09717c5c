// Finding text without regard to ASCII case, and severities by their text.
#include <gtest/gtest.h>

#include <string>

#include "AsciiCaseFinder.h"
#include "SeverityFromText.h"

TEST(AsciiCaseFinder, FindsNeedlesWithoutRegardToAsciiCaseOnly) {
  struct Case {
    const char* needle;
    std::string text;
    bool found;
  } const cases[] = {
      {"", "", true},
      {"", "anything", true},
      {"error", "", false},
      {"error", "ERROR", true},
      {"ErRoR", "disk error on sda", true},
      {"sda", "disk error on sda", true},  // at the very end
      {"disk", "disk error", true},        // at the very start
      {"errors", "error", false},          // longer than the text
      {"aab", "aaab", true},               // a false start just before
      {"abcab", "abcabdabcab", true},
      {"abcab", "abcabdabcaX", true},
      {"abcab", "abdabcaXab", false},
      {"x", "abc", false},
      {"[", "{", false},  // '[' and '{' differ by the case bit but are no letters
      {"@", "`", false},
      {"\xC4", "\xE4", false},  // Latin-1 umlauts are bytes, not ASCII letters
      {"\xC3\xA4", "gr\xC3\xA4n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + " in " + c.text);
    EXPECT_EQ(TAsciiCaseFinder(c.needle).In(c.text), c.found);
  }
  EXPECT_TRUE(TAsciiCaseFinder(std::string("a\0B", 3)).In(std::string("xA\0bx", 5)));
}

TEST(SeverityFromText, KnowsEveryVocabularyTextAndNothingElse) {
  for (int code = slEmergency; code <= slDebug; ++code) {
    const auto severity = static_cast<TIdSyslogSeverity>(code);
    EXPECT_EQ(SeverityFromText(SeverityText(severity)), severity);
  }
  for (const char* other : {"", "E", "Error", "Emergency", "error: error conditions",
                            "Unknown or illegale security code", "Debug: debug-level messages "}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(SeverityFromText(other), std::nullopt);
  }
}
