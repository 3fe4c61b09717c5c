#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListTable.h"
#include "ListWriter.h"
#include "TempDir.h"

namespace {

std::string FixedLine(const std::vector<std::string>& fields) {
  std::string line;
  MakeListLine(line, fields, TListFormat::FixedWidth);
  return line;
}

std::string Pad40(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

// What a sender can put into a text must stay visible in the fixed-width file
// and must never read as one of our escapes: each case is one field.
TEST(FixedWidthEscapeTest, ControlsAndBackslashesAreWrittenVisibly) {
  struct Case {
    const char* what;
    std::string text;
    std::string written;
  } const cases[] = {
      {"terminal escape", "\x1B[2J\x1B]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
      {"forged line", "ok\r\nDatum forged", "ok\\x0D\\x0ADatum forged"},
      {"zero, tab, DEL, 0x1F", std::string("\0\t\x7F\x1F", 4), "\\x00\\x09\\x7F\\x1F"},
      {"backslashes", "C:\\temp\\x41 \\\\", "C:\\\\temp\\\\x41 \\\\\\\\"},
      {"C1 in UTF-8",
       "a\xC2\x9B"
       "2J\xC2\x80",
       "a\\xC2\\x9B2J\\xC2\\x80"},
      {"UTF-8 kept", "M\xC3\xA4rz \xE2\x82\xAC \xC2\xA0 \xC3\x81",
       "M\xC3\xA4rz \xE2\x82\xAC \xC2\xA0 \xC3\x81"},
      {"Windows-1252 kept",
       "M\xE4rz \x80 \x9B \xC2"
       "A",
       "M\xE4rz \x80 \x9B \xC2"
       "A"},
      {"Windows-1252 undefined", "\x81\x8D\x8F\x90\x9D", "\\x81\\x8D\\x8F\\x90\\x9D"},
      {"C2 at the end", "x\xC2", "x\\xC2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FixedLine({c.text}), Pad40(c.written) + "\r\n");
  }
}

// Plain text is skipped eight bytes at a time: a special byte is found at
// every place in a longer text, and the bytes around it stay as they are.
TEST(FixedWidthEscapeTest, EveryPlaceInALongTextIsSeen) {
  struct Case {
    std::string text;
    std::string written;
  } const cases[] = {
      {std::string(1, '\0'), "\\x00"},
      {"\x1F", "\\x1F"},
      {" ", " "},
      {"~", "~"},
      {"\x7F", "\\x7F"},
      {"\\", "\\\\"},
      {"\x80", "\x80"},
      {"\xC2\x9B", "\\xC2\\x9B"},
      {"\xC3\xA4", "\xC3\xA4"},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at <= 20; ++at) {
      SCOPED_TRACE(c.written + " at " + std::to_string(at));
      const std::string before(at, 'a');
      const std::string after(20 - at, 'b');
      EXPECT_EQ(FixedLine({before + c.text + after}), Pad40(before + c.written + after) + "\r\n");
    }
  }
}

TEST(FixedWidthEscapeTest, PaddingCountsTheWrittenForm) {
  // 36 bytes and one ESC: 40 bytes written, no padding.
  EXPECT_EQ(FixedLine({std::string(36, 'a') + "\x1B", "b"}),
            std::string(36, 'a') + "\\x1B" + Pad40("b") + "\r\n");
  // A C2 ending one field long enough to touch the next cannot join it into
  // a C1 control.
  EXPECT_EQ(FixedLine({std::string(39, 'a') + "\xC2",
                       "\x9B"
                       "2J"}),
            std::string(39, 'a') + "\\xC2" +
                Pad40("\x9B"
                      "2J") +
                "\r\n");
}

class FixedWidthFileTest : public TempDirTest {};

TEST_F(FixedWidthFileTest, ASenderCannotAddLinesOrControlsToTheFile) {
  TListTable list({"Datum", "Message"});
  list.AddRow({"24.12.2023 18:30:00", "ok\r\n24.12.2023 18:31:00 forged\n\x1B[1A\x1B[2K\rhidden"});
  const std::string path = PathOf("list.txt");
  TTextFileWriter file;
  ASSERT_TRUE(file.Create(path));
  WriteList(list, TListFormat::FixedWidth, file);
  ASSERT_TRUE(file.Close());
  const std::string text = ReadFile(path);

  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r' && text.compare(at, 2, "\r\n") == 0) {
      ++lines;
      ++at;
      continue;
    }
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " at " << at;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_NE(text.find("ok\\x0D\\x0A24.12.2023 18:31:00 forged\\x0A\\x1B[1A\\x1B[2K\\x0Dhidden"),
            std::string::npos);
}

}  // namespace
