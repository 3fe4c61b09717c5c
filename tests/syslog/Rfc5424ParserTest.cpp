#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "SyslogFixture.h"

namespace {

using std::string_literals::operator""s;

// A zone with summer time and an offset of its own, so that the conversion to
// local time shows; set once for the whole test program, before any test.
class CentralEuropeanTime : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
};
[[maybe_unused]] const auto* const kZone =
    ::testing::AddGlobalTestEnvironment(new CentralEuropeanTime);

// The local date and time of a UTC instant, as the C library sees it.
TDateTime LocalOfUtc(int year, int month, int day, int hour, int minute, int second,
                     int millisecond = 0) {
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  const std::time_t instant = timegm(&utc);
  std::tm local{};
  localtime_r(&instant, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, millisecond);
}

TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// A UTC instant, turned into local time only once the test's zone is set.
struct Utc {
  int year, month, day, hour, minute, second;
  int millisecond = 0;
  TDateTime Local() const {
    return LocalOfUtc(year, month, day, hour, minute, second, millisecond);
  }
};

// A valid RFC 5424 datagram and what it gives.
struct Rfc5424Case {
  std::string datagram;
  int pri;
  std::optional<Utc> time;              // nullopt: the time of parsing
  std::optional<std::string> hostname;  // nullopt: the sender's address
  std::string text;
  std::string msgId;
  std::string structuredData;
};

const std::string kMax255(255, 'h');
const std::string kMax48(48, 'a');
const std::string kMax128(128, 'p');
const std::string kMax32(32, 'm');

const std::vector<Rfc5424Case> kValidCases = {
    // What logger sends by default.
    {"<13>1 2026-12-16T08:15:53.794050+00:00 vm root - - [timeQuality tzKnown=\"1\" "
     "isSynced=\"0\"] hello",
     13, Utc{2026, 12, 16, 8, 15, 53, 794}, "vm", "root: hello", "-",
     "[timeQuality tzKnown=\"1\" isSynced=\"0\"]"},
    {"<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog - ID47 [exampleSDID@32473 "
     "iut=\"3\" eventSource=\"Application\" eventID=\"1011\"][examplePriority@32473 class=\"high\"]"
     " \xEF\xBB\xBF"
     "An application event",
     165, Utc{2003, 10, 11, 22, 14, 15, 3}, "mymachine.example.com",
     "evntslog: An application event", "ID47",
     "[exampleSDID@32473 iut=\"3\" eventSource=\"Application\" eventID=\"1011\"]"
     "[examplePriority@32473 class=\"high\"]"},
    {"<34>1 2003-08-24T05:14:15.000003-07:00 192.0.2.1 myproc 8710 - - %% It's time", 34,
     Utc{2003, 8, 24, 12, 14, 15}, "192.0.2.1", "myproc[8710]: %% It's time", "-", "-"},
    // Offsets at their extremes, seconds without fraction.
    {"<13>1 2026-01-01T10:00:00+14:00 h a - - - x", 13, Utc{2025, 12, 31, 20, 0, 0}, "h", "a: x",
     "-", "-"},
    {"<13>1 2026-01-01T10:00:00-12:00 h a - - - x", 13, Utc{2026, 1, 1, 22, 0, 0}, "h", "a: x", "-",
     "-"},
    {"<13>1 2026-07-01T10:00:00.1+05:30 h a - - - x", 13, Utc{2026, 7, 1, 4, 30, 0, 100}, "h",
     "a: x", "-", "-"},
    // Leap-year days.
    {"<13>1 2024-02-29T23:59:59Z h a - - - x", 13, Utc{2024, 2, 29, 23, 59, 59}, "h", "a: x", "-",
     "-"},
    {"<13>1 2000-02-29T00:00:00Z h a - - - x", 13, Utc{2000, 2, 29, 0, 0, 0}, "h", "a: x", "-",
     "-"},
    // NILVALUEs: time of parsing, the sender as host, MSG alone.
    {"<13>1 - - - - - - hello", 13, std::nullopt, std::nullopt, "hello", "-", "-"},
    {"<13>1 - h - 42 - - hello", 13, std::nullopt, "h", "hello", "-", "-"},
    {"<13>1 - h app - - - hello", 13, std::nullopt, "h", "app: hello", "-", "-"},
    // A text forwarded from RFC 3164 keeps its one space after the colon.
    {"<13>1 - h su 7 - -  'su root' failed", 13, std::nullopt, "h", "su[7]: 'su root' failed", "-",
     "-"},
    // Empty MSG, with and without its space, and a byte order mark alone.
    {"<13>1 - h a - - -", 13, std::nullopt, "h", "a:", "-", "-"},
    {"<13>1 - h a - - - ", 13, std::nullopt, "h", "a:", "-", "-"},
    {"<13>1 - h - - - - \xEF\xBB\xBF", 13, std::nullopt, "h", "", "-", "-"},
    // The MSG keeps its bytes: UTF-8, a second BOM, zero bytes.
    {"<13>1 - h - - - - \xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\xEF\xBB\xBF", 13, std::nullopt, "h",
     "Gr\xC3\xBC\xC3\x9F\xEF\xBB\xBF", "-", "-"},
    {"<13>1 - h - - - - a\0b"s, 13, std::nullopt, "h", "a\0b"s, "-", "-"},
    // Escapes in PARAM-VALUEs, an empty value, a backslash before another byte.
    {R"(<13>1 - h - - - [a@1 p="q\"r\\s\]t" e="" u="C:\x"] m)", 13, std::nullopt, "h", "m", "-",
     R"([a@1 p="q\"r\\s\]t" e="" u="C:\x"])"},
    {"<13>1 - h - - - [id] m", 13, std::nullopt, "h", "m", "-", "[id]"},
    {"<13>1 - h - - - [a][b x=\"1\"][c]", 13, std::nullopt, "h", "", "-", "[a][b x=\"1\"][c]"},
    // Every field at its longest.
    {"<13>1 - " + kMax255 + " " + kMax48 + " " + kMax128 + " " + kMax32 + " [" + kMax32 + " " +
         kMax32 + "=\"v\"] m",
     13, std::nullopt, kMax255, kMax48 + "[" + kMax128 + "]: m", kMax32,
     "[" + kMax32 + " " + kMax32 + "=\"v\"]"},
    {"<13>1 2026-01-01T00:00:00.123456Z h a - - - x", 13, Utc{2026, 1, 1, 0, 0, 0, 123}, "h",
     "a: x", "-", "-"},
    // The first and the last instant whose local date (here UTC+1 in winter)
    // has a year of 1 to 9999.
    {"<13>1 0001-01-01T00:00:00+01:00 h a - - - x", 13, Utc{0, 12, 31, 23, 0, 0}, "h", "a: x", "-",
     "-"},
    {"<13>1 9999-12-31T22:59:59.999Z h a - - - x", 13, Utc{9999, 12, 31, 22, 59, 59, 999}, "h",
     "a: x", "-", "-"},
    {"<0>1 - h a - - - x", 0, std::nullopt, "h", "a: x", "-", "-"},
    {"<191>1 - h a - - - x", 191, std::nullopt, "h", "a: x", "-", "-"},
};

// Headers that break a rule: each is read as RFC 3164, whose time stamp then
// fails, so the message is the time of parsing, the sender and the text after
// the PRI.
const std::vector<std::string> kBrokenCases = {
    // One over the longest field.
    "<13>1 - " + kMax255 + "h a - - - x",
    "<13>1 - h " + kMax48 + "a - - - x",
    "<13>1 - h a " + kMax128 + "p - - x",
    "<13>1 - h a - " + kMax32 + "m - x",
    "<13>1 - h a - - [" + kMax32 + "s] x",
    "<13>1 - h a - - [a " + kMax32 + "s=\"v\"] x",
    "<13>1 2026-01-01T00:00:00.1234567Z h a - - - x",
    // Missing or doubled spaces, missing fields.
    "<13>1 - h a - -- x",
    "<13>1 - h a - - -x",
    "<13>1 - h a - - [a]x",
    "<13>1 -  h a - - - x",
    "<13>1  - h a - - - x",
    "<13>1- h a - - - x",
    "<13>1 - h a - -",
    "<13>1 - h a -",
    "<13>1 -",
    "<13>1",
    // Other versions.
    "<13>2 - h a - - - x",
    "<13>10 - h a - - - x",
    "<13>0 - h a - - - x",
    // Dates and times that do not exist or are not written as required.
    "<13>1 2026-02-30T10:00:00Z h a - - - x",
    "<13>1 2026-02-29T10:00:00Z h a - - - x",
    "<13>1 2100-02-29T10:00:00Z h a - - - x",
    "<13>1 2026-04-31T10:00:00Z h a - - - x",
    "<13>1 2026-13-01T10:00:00Z h a - - - x",
    "<13>1 2026-00-01T10:00:00Z h a - - - x",
    "<13>1 0000-01-01T10:00:00Z h a - - - x",
    "<13>1 2026-01-01T24:00:00Z h a - - - x",
    "<13>1 2026-01-01T10:60:00Z h a - - - x",
    "<13>1 2026-01-01T10:00:60Z h a - - - x",
    "<13>1 2026-01-01T10:00:00 h a - - - x",
    "<13>1 2026-01-01t10:00:00Z h a - - - x",
    "<13>1 2026-01-01T10:00:00z h a - - - x",
    "<13>1 2026-01-01T10:00:00.Z h a - - - x",
    "<13>1 2026-01-01T10:00:00+24:00 h a - - - x",
    "<13>1 2026-01-01T10:00:00+01:60 h a - - - x",
    "<13>1 2026-01-01T10:00:00+0100 h a - - - x",
    "<13>1 2026-1-01T10:00:00Z h a - - - x",
    "<13>1 Oct 11 22:14:15 h a - - - x",
    // Instants whose local date (here UTC+1 in winter) falls outside the years
    // 1 to 9999.
    "<13>1 0001-01-01T00:00:00+02:00 h a - - - x",
    "<13>1 0001-01-01T00:00:59+01:01 h a - - - x",
    "<13>1 9999-12-31T23:00:00Z h a - - - x",
    "<13>1 9999-12-31T23:59:59-01:00 h a - - - x",
    // Bytes outside PRINTUSASCII in a header field.
    "<13>1 - h\xC3\xA4 a - - - x",
    "<13>1 - h a\tb - - - x",
    // Broken structured data.
    "<13>1 - h a - - [id x",
    "<13>1 - h a - - [id p=\"v\" x",
    "<13>1 - h a - - [id p=\"v] x",
    "<13>1 - h a - - [id p=\"v\\\"] x",
    "<13>1 - h a - - [id p=\"a]b\"] x",
    "<13>1 - h a - - [id p=v] x",
    "<13>1 - h a - - [id p] x",
    "<13>1 - h a - - [] x",
    "<13>1 - h a - - [id ] x",
    "<13>1 - h a - - [i=d] x",
    "<13>1 - h a - - ]",
    // Without VERSION: a time stamp or host name that breaks the rules.
    "<13>2026-01-01T10:00:00Z",
    "<13>2026-01-01T10:00:00Z ",
    "<13>2026-01-01T10:00:00Z h",
    "<13>2026-01-01T10:00:00Z  h x",
    "<13>2026-01-01T10:00:00Zh x",
    "<13>2026-01-01T10:00:00 h x",
    "<13>2026-01-01 10:00:00Z h x",
    "<13>2026-02-30T10:00:00Z h x",
    "<13>2026-01-01T10:00:00.1234567Z h x",
    "<13>0000-01-01T10:00:00Z h x",
    "<13>9999-12-31T23:00:00Z h x",
    "<13>- h x",
    "<13>2026-01-01T10:00:00Z " + kMax255 + "h x",
    "<13>2026-01-01T10:00:00Z h\xC3\xA4 x",
    "<13>2026-01-01T10:00:00Z h\tx y",
};

// An RFC 3339 time stamp and a host name after the PRI, without VERSION, as
// several daemons forward their messages; the rest is an RFC 3164 MSG.
struct StampedCase {
  std::string datagram;
  Utc time;
  std::optional<std::string> hostname;  // nullopt: the sender's address
  std::string text;
};

const std::vector<StampedCase> kStampedCases = {
    {"<13>2026-12-17T17:30:00.123456+00:00 vm itest: hello", Utc{2026, 12, 17, 17, 30, 0, 123},
     "vm", "itest: hello"},
    {"<30>2026-03-03T14:22:07+01:00 db02 systemd[1]: Started Session 4711",
     Utc{2026, 3, 3, 13, 22, 7}, "db02", "systemd[1]: Started Session 4711"},
    {"<13>2026-07-01T10:00:00.1-05:30 h  two spaces ", Utc{2026, 7, 1, 15, 30, 0, 100}, "h",
     " two spaces "},
    {"<13>2026-01-01T10:00:00Z h ", Utc{2026, 1, 1, 10, 0, 0}, "h", ""},
    {"<13>2026-01-01T10:00:00Z - x", Utc{2026, 1, 1, 10, 0, 0}, std::nullopt, "x"},
    {"<13>2026-01-01T10:00:00Z " + kMax255 + " x", Utc{2026, 1, 1, 10, 0, 0}, kMax255, "x"},
    {"<13>2026-01-01T10:00:00Z h Gr\xC3\xBC\xC3\x9F\xE4\0e"s, Utc{2026, 1, 1, 10, 0, 0}, "h",
     "Gr\xC3\xBC\xC3\x9F\xE4\0e"s},
};

void PrintTo(const StampedCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.datagram);
}

void PrintTo(const Rfc5424Case& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.datagram);
}

class Rfc5424ParserTest : public SyslogFixture {};
class ValidRfc5424Test : public SyslogFixture, public ::testing::WithParamInterface<Rfc5424Case> {};
class BrokenRfc5424Test : public SyslogFixture,
                          public ::testing::WithParamInterface<std::string> {};
class StampedHeaderTest : public SyslogFixture,
                          public ::testing::WithParamInterface<StampedCase> {};

}  // namespace

TEST_P(ValidRfc5424Test, GivesTheSendersFields) {
  const Rfc5424Case& c = GetParam();
  Receive(c.datagram);
  EXPECT_EQ(message->Version(), 1);
  EXPECT_EQ(message->Pri(), c.pri);
  EXPECT_DOUBLE_EQ(message->MessageTime(), c.time ? c.time->Local() : clock.now);
  EXPECT_EQ(message->Hostname(), c.hostname.value_or(kSender));
  EXPECT_EQ(message->Msg().Text(), c.text);
  EXPECT_EQ(message->MsgId(), c.msgId);
  EXPECT_EQ(message->StructuredData(), c.structuredData);
  EXPECT_EQ(message->DatagramText(), c.datagram);
  EXPECT_FALSE(message->Msg().PIDAvailable());
}

INSTANTIATE_TEST_SUITE_P(Headers, ValidRfc5424Test, ::testing::ValuesIn(kValidCases));

TEST_P(BrokenRfc5424Test, IsReadAsRfc3164) {
  const std::string& datagram = GetParam();
  Receive(datagram);
  EXPECT_EQ(message->Version(), 0);
  EXPECT_EQ(message->Pri(), 13);
  EXPECT_DOUBLE_EQ(message->MessageTime(), clock.now);
  EXPECT_EQ(message->Hostname(), kSender);
  EXPECT_EQ(message->Msg().Text(), datagram.substr(4));
  EXPECT_EQ(message->MsgId(), "");
  EXPECT_EQ(message->StructuredData(), "");
  EXPECT_EQ(message->TimestampText(), "");
}

INSTANTIATE_TEST_SUITE_P(Headers, BrokenRfc5424Test, ::testing::ValuesIn(kBrokenCases));

TEST_P(StampedHeaderTest, GivesTheSendersTimeAndHostAndAnRfc3164Text) {
  const StampedCase& c = GetParam();
  Receive(c.datagram);
  const std::size_t stamp = c.datagram.find('>') + 1;
  EXPECT_EQ(message->Version(), 0);
  EXPECT_EQ(message->Pri(), std::stoi(c.datagram.substr(1)));
  EXPECT_DOUBLE_EQ(message->MessageTime(), c.time.Local());
  EXPECT_EQ(message->Hostname(), c.hostname.value_or(kSender));
  EXPECT_EQ(message->Msg().Text(), c.text);
  EXPECT_EQ(message->TimestampText(), c.datagram.substr(stamp, c.datagram.find(' ') - stamp));
  EXPECT_EQ(message->MsgId(), "");
  EXPECT_EQ(message->StructuredData(), "");
  EXPECT_EQ(message->DatagramText(), c.datagram);
}

INSTANTIATE_TEST_SUITE_P(Headers, StampedHeaderTest, ::testing::ValuesIn(kStampedCases));

// Such a header needs a PRI before it, and the text after it is cut as an
// RFC 3164 text is.
TEST_F(Rfc5424ParserTest, AStampedHeaderIsReadAsRfc3164Reads) {
  Receive("2026-01-01T10:00:00Z h x");
  EXPECT_DOUBLE_EQ(message->MessageTime(), clock.now);
  EXPECT_EQ(message->Hostname(), kSender);
  EXPECT_EQ(message->Msg().Text(), "2026-01-01T10:00:00Z h x");
  std::string datagram = "<13>2026-01-01T10:00:00Z h app[7]: ";
  datagram.resize(2000, 'x');
  Receive(datagram);
  EXPECT_EQ(message->Hostname(), "h");
  EXPECT_EQ(message->DatagramText(), datagram.substr(0, 1024));
  EXPECT_EQ(message->Msg().Text(), datagram.substr(27, 1024 - 27));
  EXPECT_EQ(message->Msg().Process(), "app");
  EXPECT_EQ(message->Msg().PID(), 7);
}

TEST_F(Rfc5424ParserTest, KeepsTheHeaderFieldsAsReceived) {
  Receive("<13>1 2026-12-16T08:15:53.794050+00:00 vm root 1234 ID7 [a b=\"c\"] hello");
  EXPECT_EQ(message->Version(), 1);
  EXPECT_EQ(message->TimestampText(), "2026-12-16T08:15:53.794050+00:00");
  EXPECT_EQ(message->AppName(), "root");
  EXPECT_EQ(message->ProcId(), "1234");
  EXPECT_EQ(message->MsgId(), "ID7");
  EXPECT_EQ(message->StructuredData(), "[a b=\"c\"]");
  // The message part reads the text as it reads an RFC 3164 tag.
  EXPECT_EQ(message->Msg().Process(), "root");
  EXPECT_EQ(message->Msg().PID(), 1234);
  EXPECT_EQ(message->Msg().Content(), " hello");
}

TEST_F(Rfc5424ParserTest, TheYearComesFromTheMessage) {
  clock.Set(2027, 1, 1, 0, 0, 5);
  Receive("<13>1 2026-12-31T22:59:59Z h a - - - x");
  EXPECT_DOUBLE_EQ(message->MessageTime(), LocalOfUtc(2026, 12, 31, 22, 59, 59));
  Receive("<13>1 2019-06-01T12:00:00Z h a - - - x");
  EXPECT_EQ(DecodeDate(message->MessageTime()).year, 2019);
}

TEST_F(Rfc5424ParserTest, SummerTimeOfTheMessagesDateApplies) {
  // 30 March 2025 01:30 UTC is 03:30 summer time; an hour earlier, 01:30 winter time.
  Receive("<13>1 2025-03-30T01:30:00Z h a - - - x");
  EXPECT_DOUBLE_EQ(message->MessageTime(), At(2025, 3, 30, 3, 30, 0));
  Receive("<13>1 2025-03-30T00:30:00Z h a - - - x");
  EXPECT_DOUBLE_EQ(message->MessageTime(), At(2025, 3, 30, 1, 30, 0));
}

// Every prefix of a valid datagram gives a defined message: RFC 5424 once the
// header is whole, RFC 3164 before. Under AddressSanitizer this also shows that
// nothing is read past the end.
TEST_F(Rfc5424ParserTest, AHeaderCutShortIsReadAsRfc3164) {
  const std::string datagram =
      "<13>1 2026-12-16T08:15:53.794+01:00 vm root 12 ID [a b=\"c\\]\"][d] hello";
  // The header is whole after each of its two SD-ELEMENTs.
  const std::size_t firstElementEnd = datagram.find("[d]");
  const std::size_t headerEnd = datagram.find(" hello");
  for (std::size_t length = 0; length <= datagram.size(); ++length) {
    const std::string cut = datagram.substr(0, length);
    SCOPED_TRACE(cut);
    Receive(cut);
    if (length == firstElementEnd || length >= headerEnd) {
      EXPECT_EQ(message->Version(), 1);
      EXPECT_EQ(message->Hostname(), "vm");
    } else {
      EXPECT_EQ(message->Version(), 0);
      EXPECT_EQ(message->Hostname(), kSender);
      EXPECT_EQ(message->Msg().Text(), length >= 4 ? cut.substr(4) : cut);
    }
  }
}

TEST_F(Rfc5424ParserTest, ReadsTheWholeDatagramUpToTheBuffer) {
  std::string datagram = "<13>1 - h app - - - ";
  datagram.resize(8000, 'x');
  Receive(datagram);
  EXPECT_EQ(message->DatagramText(), datagram);
  EXPECT_EQ(message->Msg().Text(), "app: " + datagram.substr(20));
  // The same bytes as RFC 3164 are cut at 1024.
  datagram[4] = '2';
  Receive(datagram);
  EXPECT_EQ(message->DatagramText(), datagram.substr(0, 1024));
  // Beyond the receiver's buffer nothing more is read.
  datagram[4] = '1';
  datagram.resize(9000, 'y');
  Receive(datagram);
  EXPECT_EQ(message->DatagramText(), datagram.substr(0, 8192));
}

TEST_F(Rfc5424ParserTest, AReusedMessageIsResetToTheDefaultsOfANewOne) {
  const std::string datagrams[] = {
      "<165>1 2003-10-11T22:14:15.003Z host app 12 ID47 [a b=\"c\"] text",
      "<34>Oct 11 22:14:15 mymachine su: 'su root' failed", "<13>1 - - - - - -", "no syslog"};
  for (const std::string& first : datagrams) {
    for (const std::string& second : datagrams) {
      SCOPED_TRACE(first + " then " + second);
      Receive(first);
      message->Reset();
      const TIdSysLogMessage fresh(nullptr);
      EXPECT_EQ(message->Version(), fresh.Version());
      EXPECT_EQ(message->TimestampText(), fresh.TimestampText());
      EXPECT_EQ(message->AppName(), fresh.AppName());
      EXPECT_EQ(message->ProcId(), fresh.ProcId());
      EXPECT_EQ(message->MsgId(), fresh.MsgId());
      EXPECT_EQ(message->StructuredData(), fresh.StructuredData());
      EXPECT_EQ(message->Hostname(), fresh.Hostname());
      EXPECT_EQ(message->Msg().Text(), fresh.Msg().Text());
      Receive(second);
      TIdSysLogMessage another(nullptr);
      TMemoryStream stream;
      stream.Write(second.data(), second.size());
      stream.SetPosition(0);
      another.ReadDatagram(stream, static_cast<std::int64_t>(second.size()), kSender);
      EXPECT_EQ(message->Version(), another.Version());
      EXPECT_EQ(message->MsgId(), another.MsgId());
      EXPECT_EQ(message->StructuredData(), another.StructuredData());
      EXPECT_EQ(message->TimestampText(), another.TimestampText());
      EXPECT_EQ(message->Hostname(), another.Hostname());
      EXPECT_EQ(message->Msg().Text(), another.Msg().Text());
      EXPECT_EQ(message->MessageTime(), another.MessageTime());
    }
  }
}

// The last date read is kept for the next stamp; a following date that differs
// only in its day must still be checked against its month. Each pair is read
// in this order, in one process, after a stamp of another month.
TEST_F(Rfc5424ParserTest, ADateReadAfterAnotherOfItsMonthIsCheckedOnItsOwn) {
  struct Case {
    const char* first;
    const char* second;
    std::optional<Utc> secondTime;  // nullopt: no valid stamp, read as RFC 3164
  };
  const Case cases[] = {
      {"2026-02-28", "2026-02-30", std::nullopt},
      {"2026-02-28", "2026-02-29", std::nullopt},
      {"2024-02-28", "2024-02-29", Utc{2024, 2, 29, 10, 0, 0}},
      {"2026-04-30", "2026-04-31", std::nullopt},
      {"2026-04-29", "2026-04-30", Utc{2026, 4, 30, 10, 0, 0}},
      {"2026-01-31", "2026-01-31", Utc{2026, 1, 31, 10, 0, 0}},
      {"2026-02-30", "2026-02-28", Utc{2026, 2, 28, 10, 0, 0}},
      {"2026-12-31", "2026-12-01", Utc{2026, 12, 1, 10, 0, 0}},
  };
  const auto datagramOf = [](const char* date) {
    return "<13>1 "s + date + "T10:00:00Z h a - - - x";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    Receive(datagramOf("2025-07-15"));
    ASSERT_EQ(message->Version(), 1);
    Receive(datagramOf(c.first));
    Receive(datagramOf(c.second));
    EXPECT_EQ(message->Version(), c.secondTime ? 1 : 0);
    EXPECT_DOUBLE_EQ(message->MessageTime(), c.secondTime ? c.secondTime->Local() : clock.now);
  }
}
