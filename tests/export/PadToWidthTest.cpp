/*
 * Checks PadToWidth against a table of texts, widths and expected results.
 */
#include "PadToWidth.h"

#include <gtest/gtest.h>

namespace {

TEST(PadToWidthTest, PadsWithSpacesAndNeverCuts) {
  // Width counts bytes: the two-byte text with a zero byte gains two spaces at width 4.
  struct Case {
    std::string text;
    std::size_t width;
    std::string padded;
  } const cases[] = {
      {"", 3, "   "},
      {"ab", 5, "ab   "},
      {"abcde", 5, "abcde"},
      {"abcdefg", 5, "abcdefg"},
      {std::string("\0\xE4", 2), 4, std::string("\0\xE4  ", 4)},
      {"x", 0, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PadToWidth(c.text, c.width), c.padded);
  }
}

}  // namespace
