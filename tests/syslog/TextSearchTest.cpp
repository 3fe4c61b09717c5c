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

// Long texts are searched sixteen positions at a time, short ones by skipping:
// both must find exactly what comparing at every position finds.
TEST(AsciiCaseFinder, FindsWhatComparingAtEveryPositionFinds) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  const auto naive = [&](const std::string& needle, const std::string& text) {
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
      std::size_t i = 0;
      while (i < needle.size() && lower(static_cast<unsigned char>(text[at + i])) ==
                                      lower(static_cast<unsigned char>(needle[i]))) {
        ++i;
      }
      if (i == needle.size()) return true;
    }
    return false;
  };
  // Few letters, so that needles are found often; '@' and '`', '[' and '{'
  // differ from a letter's case only by the bit that folding sets.
  const std::string letters = "aAbB@`[{\xC4\xE4";
  unsigned seed = 17;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string needle(1 + next() % 4, ' ');
    for (char& c : needle) c = letters[next() % letters.size()];
    std::string text(next() % 70, ' ');
    for (char& c : text) c = letters[next() % letters.size()];
    ASSERT_EQ(TAsciiCaseFinder(needle).In(text), naive(needle, text))
        << "needle " << needle << " text " << text;
  }
}

// Find gives the first place at or after where the search starts, by both ways
// of searching, and nothing when the start lies beyond the text.
TEST(AsciiCaseFinder, FindsTheFirstPlaceFromTheStart) {
  struct Case {
    const char* needle;
    std::string text;
    std::size_t from;
    std::size_t found;
  } const cases[] = {
      {"ab", "xxABxxab", 0, 2},
      {"ab", "xxABxxab", 3, 6},
      {"ab", "xxABxxab", 7, TAsciiCaseFinder::NotFound},
      {"ab", "xxABxxab", 9, TAsciiCaseFinder::NotFound},
      {"", "abc", 3, 3},
      {"host07", "3/5/24 1:00:00 am192.0.2.7host07xx host07 and a long message", 1, 26},
      {"host07", "3/5/24 1:00:00 am192.0.2.7host07xx host07 and a long message", 27, 35},
      {"e", std::string(40, 'x') + "E" + std::string(40, 'e'), 17, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + " in " + c.text + " from " + std::to_string(c.from));
    EXPECT_EQ(TAsciiCaseFinder(c.needle).Find(c.text, c.from), c.found);
  }
}
