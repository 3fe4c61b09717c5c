/*
 * Checks the CSV and fixed-width output byte for byte by writing lists to a file and reading it
 * back. Tests fill a TListTable, mostly with rows from Row, pass it to Save and compare the whole
 * text or single lines taken out by LineOf. Expected fixed-width lines are put together with
 * Pad40.
 */
#include "ListWriter.h"

#include <string>
#include <vector>

#include "ListTable.h"
#include "TempDir.h"

namespace {

const std::vector<std::string> kColumns = {"Datum",    "Peer",     "Hostname", "Priority",
                                           "Facility", "Severity", "Message"};

// Fills the seven columns of kColumns in their order. The severity text is exactly 40 bytes long,
// so in fixed width it touches the next field with no blank between.
std::vector<std::string> Row(std::string host, std::string message) {
  return {"24.12.2023 18:30:00", "192.168.1.7",
          std::move(host),       "13",
          "user-level messages", "Notice: normal but significant condition",
          std::move(message)};
}

// Takes at most 40 bytes: with more, 40 - size wraps and the string constructor throws. That is
// why the 45-byte host name below is added without it.
std::string Pad40(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

class ListWriterTest : public TempDirTest {
 protected:
  // Uses the same path each time, so a test that saves twice counts on the second file replacing
  // the first. The checks are EXPECT_TRUE because ASSERT_TRUE does not compile in a function that
  // returns a value.
  std::string Save(const TListSource& source, TListFormat format) {
    const std::string path = PathOf("list");
    TTextFileWriter file;
    EXPECT_TRUE(file.Create(path));
    WriteList(source, format, file);
    EXPECT_TRUE(file.Close());
    return ReadFile(path);
  }

  // The line (without CR LF) at `index`, 0 being the header.
  static std::string LineOf(const std::string& text, std::size_t index) {
    std::size_t begin = 0;
    // The line must exist: a failed find gives npos, and npos + 2 wraps to 1. Fields holding CR LF
    // would also be counted as line ends.
    for (std::size_t i = 0; i < index; ++i) begin = text.find("\r\n", begin) + 2;
    return text.substr(begin, text.find("\r\n", begin) - begin);
  }

  TListTable list_{kColumns};
};

TEST_F(ListWriterTest, EmptyListGivesTheHeaderLineAlone) {
  EXPECT_EQ(Save(list_, TListFormat::Csv),
            "Datum,Peer,Hostname,Priority,Facility,Severity,Message\r\n");
  EXPECT_EQ(Save(list_, TListFormat::FixedWidth),
            Pad40("Datum") + Pad40("Peer") + Pad40("Hostname") + Pad40("Priority") +
                Pad40("Facility") + Pad40("Severity") + Pad40("Message") + "\r\n");
}

TEST_F(ListWriterTest, CsvWritesOneLinePerRowInListOrderBytesUnchanged) {
  list_.AddRow(Row("alpha", "first"));
  // Bytes above 127, a zero byte and a tab pass unchanged and unquoted.
  list_.AddRow(Row("beta", std::string("M\xE4rz\tx\0y", 8)));
  // The length of 8 is given because a string made from the bare literal would end at the zero
  // byte and lose the y.
  EXPECT_EQ(Save(list_, TListFormat::Csv),
            "Datum,Peer,Hostname,Priority,Facility,Severity,Message\r\n"
            "24.12.2023 18:30:00,192.168.1.7,alpha,13,user-level messages,"
            "Notice: normal but significant condition,first\r\n"
            "24.12.2023 18:30:00,192.168.1.7,beta,13,user-level messages,"
            "Notice: normal but significant condition," +
                std::string("M\xE4rz\tx\0y", 8) + "\r\n");
}

// Quotes inside a quoted field are doubled, so a message of one quote becomes four: the outer pair
// and the doubled one. The host name has a comma in each case, which shows that one field's
// quoting leaves the others alone.
TEST_F(ListWriterTest, CsvQuotesOnlyFieldsWithCommaQuoteOrLineBreak) {
  struct Case {
    std::string message;
    std::string written;
  } const cases[] = {
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"one\r\ntwo", "\"one\r\ntwo\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"lf\nonly", "\"lf\nonly\""},
      {"semi;colon 'single' quotes", "semi;colon 'single' quotes"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new list for each case, as rows added to list_ would pile up from case to case.
    TListTable list(kColumns);
    list.AddRow(Row("host,with comma", c.message));
    EXPECT_EQ(Save(list, TListFormat::Csv),
              "Datum,Peer,Hostname,Priority,Facility,Severity,Message\r\n"
              "24.12.2023 18:30:00,192.168.1.7,\"host,with comma\",13,user-level messages,"
              "Notice: normal but significant condition," +
                  c.written + "\r\n");
  }
}

TEST_F(ListWriterTest, FixedWidthPadsEveryFieldTo40AndNeverCuts) {
  const std::string longHost(45, 'h');
  list_.AddRow(Row("short", "m"));
  list_.AddRow(Row(longHost, "m"));
  const std::string text = Save(list_, TListFormat::FixedWidth);
  const std::string shortLine = LineOf(text, 1);
  const std::string longLine = LineOf(text, 2);

  EXPECT_EQ(shortLine, Pad40("24.12.2023 18:30:00") + Pad40("192.168.1.7") + Pad40("short") +
                           Pad40("13") + Pad40("user-level messages") +
                           Pad40("Notice: normal but significant condition") + Pad40("m"));
  // The long host name gets neither padding nor a separator, so the 13 follows its last h
  // directly.
  EXPECT_EQ(longLine, Pad40("24.12.2023 18:30:00") + Pad40("192.168.1.7") + longHost + Pad40("13") +
                          Pad40("user-level messages") +
                          Pad40("Notice: normal but significant condition") + Pad40("m"));
  // The fields behind the 45-byte host name begin 5 bytes later.
  EXPECT_EQ(shortLine.find("13 "), 120u);
  // The three fields before it take 40 + 40 + 45 bytes here, against 3 * 40 = 120 in the short
  // line.
  EXPECT_EQ(longLine.find("13 "), 125u);
}

TEST_F(ListWriterTest, FixedWidthLinesOfSevenFieldsAreAtLeast280Long) {
  TListTable list({"A", "B", "C", "D", "E", "F", "G"});
  list.AddRow({"", "", "", "", "", "", ""});
  list.AddRow({"x", "y", "z", "1", "2", "3", "message with trailing spaces   "});
  const std::string text = Save(list, TListFormat::FixedWidth);
  for (std::size_t line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LineOf(text, line).size(), 280u);
  }
  // Seven fields of 40 bytes and CR LF make 282 bytes a line, 846 for the header and two rows.
  // Blanks trimmed from a line's end would show here.
  EXPECT_EQ(text.size(), 3 * 282u);
}

// The row, not the header, sets the number of fields: under seven columns, one field gives no
// trailing commas and eight fields are all written.
TEST_F(ListWriterTest, RowGivesAsManyFieldsAsItHas) {
  list_.AddRow({"only caption"});
  list_.AddRow({"c", "1", "2", "3", "4", "5", "6", "extra"});
  const std::string csv = Save(list_, TListFormat::Csv);
  EXPECT_EQ(LineOf(csv, 1), "only caption");
  EXPECT_EQ(LineOf(csv, 2), "c,1,2,3,4,5,6,extra");
  const std::string fixed = Save(list_, TListFormat::FixedWidth);
  EXPECT_EQ(LineOf(fixed, 1), Pad40("only caption"));
  EXPECT_EQ(LineOf(fixed, 2).size(), 8 * 40u);
}

// The text comes to about 594,000 bytes. The number in each message makes a lost, doubled or
// misplaced row show up in the comparison.
TEST_F(ListWriterTest, ManyRowsCrossTheBufferIntact) {
  std::string expected = "Datum,Peer,Hostname,Priority,Facility,Severity,Message\r\n";
  for (int i = 0; i < 5000; ++i) {
    const std::string message = "message number " + std::to_string(i);
    list_.AddRow(Row("h", message));
    expected +=
        "24.12.2023 18:30:00,192.168.1.7,h,13,user-level messages,"
        "Notice: normal but significant condition," +
        message + "\r\n";
  }
  EXPECT_EQ(Save(list_, TListFormat::Csv), expected);
}

}  // namespace
