/*
 * Feeds single datagrams to a message and checks the fields it reads or the fallbacks it takes.
 * The first table is run through two parameterised tests, one for the parsed fields and one
 * showing that fields of other header formats stay unset. A second table moves the fixture's clock
 * before each datagram, because a time stamp carries no year and the parse takes it from the
 * current date. Fallback times are compared with clock.now, so the clock has to stand still
 * between the parse and the check.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SyslogFixture.h"

namespace {

using std::string_literals::operator""s;

// Expected outcome of one datagram, read on 15 June 2023 12:34:56.
struct ParseCase {
  // A std::string rather than a C string, because some cases contain zero bytes.
  std::string datagram;
  // 13 also stands for a missing or broken PRI: facility 1 * 8 + severity 5.
  int pri;
  std::optional<TDateTime> time;        // nullopt: the time of parsing
  std::optional<std::string> hostname;  // nullopt: the sender's address
  // When the HEADER fails, this is everything after a valid PRI, or the whole datagram if the PRI
  // failed as well.
  std::string text;
};

// A TDateTime counts days, with the time of day as a fraction, so date and time can simply be
// added.
TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// The time stamp takes 16 bytes including its closing space. "Jan  1 00:00:00" has 15 and falls
// back to plain text; one more space makes it a HEADER with an empty host name. A PRI may have up
// to four digits, so "<0191>" is 191 while "<00034>" is refused although its value would fit.
// Literals with zero bytes need the s suffix, since a plain literal would be cut at the first zero
// when it becomes a string.
const std::vector<ParseCase> kParseCases = {
    {"<34>Oct 11 22:14:15 host1 su: 'su root' failed on /dev/pts/8", 34,
     At(2023, 10, 11, 22, 14, 15), "host1", "su: 'su root' failed on /dev/pts/8"},
    {"<13>Jan  5 08:00:01 srv started", 13, At(2023, 1, 5, 8, 0, 1), "srv", "started"},
    {"<13>Jan 05 08:00:01 srv started", 13, At(2023, 1, 5, 8, 0, 1), "srv", "started"},
    {"<13>jan  5 08:00:01 srv started", 13, At(2023, 1, 5, 8, 0, 1), "srv", "started"},
    {"<13>jAN  5 08:00:01 srv started", 13, At(2023, 1, 5, 8, 0, 1), "srv", "started"},
    {"<190>Jun 15 12:00:00 sw-core-01 %LINK-3-UPDOWN: Interface Gi1/0/24, changed state to down",
     190, At(2023, 6, 15, 12, 0, 0), "sw-core-01",
     "%LINK-3-UPDOWN: Interface Gi1/0/24, changed state to down"},
    // No PRI section: the HEADER is read from the first byte.
    {"Oct 11 22:14:15 host1 ready", 13, At(2023, 10, 11, 22, 14, 15), "host1", "ready"},
    {"hello", 13, std::nullopt, std::nullopt, "hello"},
    {"<13>hello", 13, std::nullopt, std::nullopt, "hello"},
    {"<0191>Oct 11 22:14:15 h x", 191, At(2023, 10, 11, 22, 14, 15), "h", "x"},
    {"<0>Oct 11 22:14:15 h x", 0, At(2023, 10, 11, 22, 14, 15), "h", "x"},
    {"<7>Oct 11 22:14:15 h x", 7, At(2023, 10, 11, 22, 14, 15), "h", "x"},
    // Broken PRI sections: Pri 13, and the HEADER sought from "<" fails too.
    {"<12345>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<12345>Oct 11 22:14:15 h x"},
    {"<00034>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<00034>Oct 11 22:14:15 h x"},
    {"<192>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<192>Oct 11 22:14:15 h x"},
    {"<300>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<300>Oct 11 22:14:15 h x"},
    {"<>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<>Oct 11 22:14:15 h x"},
    {"<1a>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<1a>Oct 11 22:14:15 h x"},
    {"<-1>Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, "<-1>Oct 11 22:14:15 h x"},
    {"<", 13, std::nullopt, std::nullopt, "<"},
    {"<13", 13, std::nullopt, std::nullopt, "<13"},
    {"", 13, std::nullopt, std::nullopt, ""},
    // Broken time stamps: time of parsing, sender as host, the rest as MSG.
    {"<13>Jan  1 24:00:00 h x", 13, std::nullopt, std::nullopt, "Jan  1 24:00:00 h x"},
    {"<13>Jan  1 10:60:00 h x", 13, std::nullopt, std::nullopt, "Jan  1 10:60:00 h x"},
    {"<13>Jan  1 10:00:60 h x", 13, std::nullopt, std::nullopt, "Jan  1 10:00:60 h x"},
    {"<13>Feb 29 10:00:00 h x", 13, std::nullopt, std::nullopt, "Feb 29 10:00:00 h x"},
    {"<13>Apr 31 10:00:00 h x", 13, std::nullopt, std::nullopt, "Apr 31 10:00:00 h x"},
    {"<13>Oct 32 10:00:00 h x", 13, std::nullopt, std::nullopt, "Oct 32 10:00:00 h x"},
    {"<13>Oct  0 10:00:00 h x", 13, std::nullopt, std::nullopt, "Oct  0 10:00:00 h x"},
    {"<13>Oct ab 10:00:00 h x", 13, std::nullopt, std::nullopt, "Oct ab 10:00:00 h x"},
    {"<13>Okt 11 10:00:00 h x", 13, std::nullopt, std::nullopt, "Okt 11 10:00:00 h x"},
    {"<13>Oct 11 22:14:15_h x", 13, std::nullopt, std::nullopt, "Oct 11 22:14:15_h x"},
    {"<13> Oct 11 22:14:15 h x", 13, std::nullopt, std::nullopt, " Oct 11 22:14:15 h x"},
    {"<13>Jan  1 00:00:00", 13, std::nullopt, std::nullopt, "Jan  1 00:00:00"},
    // Lenient fields: numbers that are no integer read as 0, hex is read,
    // separators are not examined.
    {"<13>Jan  1 ab:cd:ef h x", 13, At(2023, 1, 1, 0, 0, 0), "h", "x"},
    {"<13>Jan  1 10-20-30 h x", 13, At(2023, 1, 1, 10, 20, 30), "h", "x"},
    {"<13>Oct $A 01:02:03 h x", 13, At(2023, 10, 10, 1, 2, 3), "h", "x"},
    // Host name and MSG boundaries.
    {"<13>Jan  1 00:00:00  x", 13, At(2023, 1, 1, 0, 0, 0), "", "x"},
    {"<13>Jan  1 00:00:00 host", 13, At(2023, 1, 1, 0, 0, 0), "host", ""},
    {"<13>Jan  1 00:00:00 ", 13, At(2023, 1, 1, 0, 0, 0), "", ""},
    {"<13>Jan  1 00:00:00 host ", 13, At(2023, 1, 1, 0, 0, 0), "host", ""},
    {"<13>Jan  1 00:00:00 h\tx y", 13, At(2023, 1, 1, 0, 0, 0), "h\tx", "y"},
    // Bytes of 0x80 and above are masked in the host name only; zero bytes stay.
    {"<13>Oct 11 22:14:15 h\xE4st M\xFC\x01ll", 13, At(2023, 10, 11, 22, 14, 15), "h?st",
     "M\xFC\x01ll"},
    {"<13>Oct 11 22:14:15 h\0st x\0y"s, 13, At(2023, 10, 11, 22, 14, 15), "h\0st"s, "x\0y"s},
};

// Failures name the datagram rather than dumping the case's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.datagram); }

// Joins the fixture's message and clock with one row of the table, so each row runs as a test with
// its own fixture object.
class DatagramParserTest : public SyslogFixture, public ::testing::WithParamInterface<ParseCase> {};

}  // namespace

TEST_P(DatagramParserTest, GivesFieldsOrFallbacks) {
  const ParseCase& c = GetParam();
  Receive(c.datagram);
  EXPECT_EQ(message->Pri(), c.pri);
  // PRI is facility * 8 + severity: 34 gives 34 / 8 = 4 and 34 % 8 = 2.
  EXPECT_EQ(message->Facility(), FacilityFromCode(static_cast<std::uint16_t>(c.pri / 8)));
  EXPECT_EQ(message->Severity(), SeverityFromCode(static_cast<std::uint16_t>(c.pri % 8)));
  EXPECT_DOUBLE_EQ(message->MessageTime(), c.time.value_or(clock.now));
  // An empty host name that was read is a value, not a fallback: the optional holds "" and kSender
  // is not used.
  EXPECT_EQ(message->Hostname(), c.hostname.value_or(kSender));
  EXPECT_EQ(message->Msg().Text(), c.text);
  // The datagram is kept as it came, with high bytes unmasked even where the host name shows "?".
  EXPECT_EQ(message->DatagramText(), c.datagram);
  EXPECT_EQ(message->SenderAddress(), kSender);
  // Parsing text does not switch the PID flag on.
  EXPECT_FALSE(message->Msg().PIDAvailable());
}

// No RFC 3164 datagram is read as any other header, whatever its time stamp.
TEST_P(DatagramParserTest, KeepsNoHeaderFieldsOfOtherFormats) {
  Receive(GetParam().datagram);
  // Version 0 and an empty TimestampText are what a message holds when no other header format was
  // recognised.
  EXPECT_EQ(message->Version(), 0);
  EXPECT_EQ(message->TimestampText(), "");
}

// Supplies the rows to both TEST_P bodies above, so a new row is checked by each of them.
INSTANTIATE_TEST_SUITE_P(Datagrams, DatagramParserTest, ::testing::ValuesIn(kParseCases));

namespace {

// A time stamp read on a given day: its year, or nullopt for a fallback.
struct YearCase {
  // The date the clock is set to before the parse; it decides the year.
  DateParts today;
  const char* stamp;
  // Date only: the test does not compare the time of day.
  std::optional<DateParts> expected;
};

using TimestampYearTest = SyslogFixture;

// A December stamp read in January belongs to the year before, and a January stamp read in
// December to the year after; other pairs keep the current year, so "Nov 30" read on 15 January
// 2024 lies ahead in 2024. 29 February is then checked against the chosen year: it is valid in
// 2024 and 2000, but not in 2023 or 1900, and an invalid date makes the whole HEADER fall back.
const YearCase kYearCases[] = {
    {{2024, 1, 1}, "Dec 31 23:59:59", DateParts{2023, 12, 31}},
    {{2025, 1, 1}, "Dec 31 23:59:59", DateParts{2024, 12, 31}},
    {{2024, 1, 31}, "Dec  1 00:00:00", DateParts{2023, 12, 1}},
    {{2023, 12, 31}, "Jan  1 00:00:01", DateParts{2024, 1, 1}},
    {{2024, 12, 31}, "Jan  1 00:00:01", DateParts{2025, 1, 1}},
    {{2023, 12, 15}, "Dec 15 10:00:00", DateParts{2023, 12, 15}},
    {{2024, 1, 15}, "Jan 10 10:00:00", DateParts{2024, 1, 10}},
    {{2024, 1, 15}, "Nov 30 10:00:00", DateParts{2024, 11, 30}},
    {{2023, 11, 30}, "Jan  1 10:00:00", DateParts{2023, 1, 1}},
    {{2024, 6, 15}, "Feb 29 10:00:00", DateParts{2024, 2, 29}},
    {{2024, 12, 20}, "Feb 29 10:00:00", DateParts{2024, 2, 29}},
    {{2023, 6, 15}, "Feb 29 10:00:00", std::nullopt},
    {{2025, 1, 10}, "Feb 29 10:00:00", std::nullopt},
    {{2000, 3, 1}, "Feb 29 10:00:00", DateParts{2000, 2, 29}},
    {{1900, 3, 1}, "Feb 29 10:00:00", std::nullopt},
};

}  // namespace

// One message reads the rows in turn, so a field left over from the row before would show up here
// as well.
TEST_F(TimestampYearTest, FollowsTheTurnOfTheYear) {
  for (const YearCase& c : kYearCases) {
    SCOPED_TRACE(std::to_string(c.today.year) + "-" + std::to_string(c.today.month) + "-" +
                 std::to_string(c.today.day) + " " + c.stamp);
    // Must come before Receive, which reads the clock while parsing.
    clock.Set(c.today.year, c.today.month, c.today.day);
    Receive(std::string("<13>") + c.stamp + " h x");
    if (c.expected) {
      // Decoding back into parts compares whole numbers and names the part that is wrong.
      const DateParts got = DecodeDate(message->MessageTime());
      EXPECT_EQ(got.year, c.expected->year);
      EXPECT_EQ(got.month, c.expected->month);
      EXPECT_EQ(got.day, c.expected->day);
      EXPECT_EQ(message->Hostname(), "h");
    } else {
      // A date that does not exist costs the host name too: the sender takes its place although
      // "h" was in the datagram.
      EXPECT_DOUBLE_EQ(message->MessageTime(), clock.now);
      EXPECT_EQ(message->Hostname(), kSender);
    }
  }
}
