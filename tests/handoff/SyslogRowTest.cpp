/*
 * Turns datagrams into rows and compares the texts and the received time with what the columns
 * should show. Each datagram goes through a stream into a TIdSysLogMessage, from which
 * MakeSyslogRow builds the row; the last test takes the path through TMessageRowTexts and
 * TPackedRows instead and expects the same result. The message class reads a clock shared by all
 * its objects, which the fixture replaces for the length of each test, so expected dates do not
 * depend on the day of the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ByteStream.h"
#include "DateTime.h"
#include "IdSysLogMessage.h"
#include "LocalClock.h"
#include "MessageRowTexts.h"
#include "PackedRows.h"
#include "RegionalFormats.h"
#include "SyslogRow.h"

namespace {

class FixedClock : public Clock {
 public:
  explicit FixedClock(TDateTime now) : now_(now) {}
  TDateTime Now() const override { return now_; }

 private:
  TDateTime now_;
};

class SyslogRowTest : public ::testing::Test {
 protected:
  // clock_ is constructed before this body runs and destroyed after the destructor's body, so the
  // shared pointer never refers to a dead clock.
  SyslogRowTest() { TIdSysLogMessage::SetClock(&clock_); }
  ~SyslogRowTest() override { TIdSysLogMessage::SetClock(nullptr); }

  // The row of one datagram from 192.0.2.7, received 2024-03-05 08:00:00.
  static void Read(TIdSysLogMessage& message, const std::string& datagram) {
    TMemoryStream stream;
    stream.Write(datagram.data(), datagram.size());
    // Writing leaves the position at the end; without going back to 0 there would be nothing to
    // read.
    stream.SetPosition(0);
    message.ReadDatagram(stream, stream.Size(), "192.0.2.7");
  }

  TSyslogRow RowOf(const std::string& datagram) {
    TIdSysLogMessage message(nullptr);
    Read(message, datagram);
    return MakeSyslogRow(message, kReceived, RegionalFormats{});
  }

  // Differs from the clock's 14:07:09 on purpose of the checks: a row that mixed up the received
  // time and the clock's time would show it.
  const TDateTime kReceived = EncodeDate(2024, 3, 5) + EncodeTime(8, 0, 0, 0);
  FixedClock clock_{EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0)};
};

}  // namespace

// PRI 34 is 4 * 8 + 2, facility 4 and severity 2, which gives the two descriptions. The stamp has
// no year; the 24 expected is that of the fixed clock.
TEST_F(SyslogRowTest, SevenTextsAsTheColumnsShowThem) {
  const TSyslogRow row = RowOf("<34>Oct 11 22:14:15 mymachine su: 'su root' failed");
  // An RFC 3164 message has none of the details beyond the seven columns.
  const std::array<std::string, TSyslogRow::TextCount> expected = {
      "10/11/24 10:14:15 pm",
      "192.0.2.7",
      "mymachine",
      "34",
      "security/authorization messages (1)",
      "Critical: critical conditions",
      "su: 'su root' failed"};
  // The initializer names seven texts and the rest of the array is empty, so this also requires
  // every detail to be empty.
  EXPECT_EQ(row.Texts, expected);
  EXPECT_EQ(row.Received, kReceived);
}

// The header fields that have no column follow the seven texts, each only
// when the sender gave it.
TEST_F(SyslogRowTest, Rfc5424DetailsFollowTheSevenTexts) {
  const TSyslogRow row =
      RowOf("<165>1 2003-10-11T22:14:15.003Z mymachine evntslog 12 ID47 [a b=\"c\"] text");
  EXPECT_EQ(row.Texts[2], "mymachine");
  EXPECT_EQ(row.Texts[6], "evntslog[12]: text");
  EXPECT_EQ(row.Texts[TSyslogRow::MsgIdText], "ID47");
  EXPECT_EQ(row.Texts[TSyslogRow::StructuredDataText], "[a b=\"c\"]");
  EXPECT_EQ(row.Texts[TSyslogRow::SenderTimestampText], "2003-10-11T22:14:15.003Z");
  const TSyslogRow nil = RowOf("<13>1 - - - - - - text");
  for (int detail = TSyslogRow::ColumnCount; detail < TSyslogRow::TextCount; ++detail) {
    EXPECT_EQ(nil.Texts[static_cast<std::size_t>(detail)], "") << detail;
  }
}

// A PROCID stands in the text's tag behind an APP-NAME; without one it is a
// detail of its own, so that it is not lost.
TEST_F(SyslogRowTest, ProcIdWithoutAppNameStaysInTheRow) {
  const TSyslogRow row = RowOf("<13>1 - h - 42 ID1 - hello");
  EXPECT_EQ(row.Texts[6], "hello");
  EXPECT_NE(std::find(row.Texts.begin(), row.Texts.end(), "42"), row.Texts.end());
  EXPECT_EQ(row.Texts[TSyslogRow::ProcIdText], "42");
  const TSyslogRow tagged = RowOf("<13>1 - h app 42 ID1 - hello");
  EXPECT_EQ(tagged.Texts[6], "app[42]: hello");
  // The search compares whole texts, so the 42 inside "app[42]: hello" does not count, only a
  // detail holding it a second time.
  EXPECT_EQ(std::find(tagged.Texts.begin(), tagged.Texts.end(), "42"), tagged.Texts.end());
}

// The second case starts with a NUL, so its length of 8 is given explicitly. NUL, 0x1F and the
// space go from the front, while 0x01 in the middle and 0x7F at the end stay.
TEST_F(SyslogRowTest, MessageTextLosesControlBytesAtItsEndsOnly) {
  struct Case {
    std::string msg;
    std::string shown;
  } cases[] = {
      {"  \t app: a  b\r\nc \r\n", "app: a  b\r\nc"},
      {std::string("\0\x1F x\x01y \x7F", 8), "x\x01y \x7F"},
      {" \t\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(RowOf("<13>Mar  5 09:00:00 host " + c.msg).Texts[6], c.shown);
  }
}

TEST_F(SyslogRowTest, StampAtMidnightShowsTheDateAlone) {
  EXPECT_EQ(RowOf("<13>Mar  5 00:00:00 host text").Texts[0], "3/5/24");
}

// Without a PRI the row gets 13, which is 1 * 8 + 5, user-level and notice. The sender's address
// stands in for the host name, and the time is the clock's 14:07:09, not kReceived.
TEST_F(SyslogRowTest, DatagramThatIsNoSyslogStillGivesARow) {
  const TSyslogRow row = RowOf("  just some bytes\n");
  const std::array<std::string, TSyslogRow::TextCount> expected = {
      "3/5/24 2:07:09 pm",   "192.0.2.7",
      "192.0.2.7",           "13",
      "user-level messages", "Notice: normal but significant condition",
      "just some bytes"};
  EXPECT_EQ(row.Texts, expected);
}

// One TMessageRowTexts serves all datagrams, and long or detailed ones come before short ones, so
// a text left over from an earlier message would differ from the fresh row.
TEST_F(SyslogRowTest, ReusedTextsPackedGiveTheRowOfANewMessage) {
  const std::string datagrams[] = {
      "<34>Oct 11 22:14:15 mymachine su: 'su root' failed",
      "<13>Mar  5 00:00:00 h x",
      "",
      "<191>Mar  5 09:00:00 a-much-longer-host-name " + std::string(300, 'm'),
      "  just some bytes\n",
      "<165>1 2003-10-11T22:14:15.003Z mymachine evntslog - ID47 [a b=\"c\"] text",
      "<13>1 - - - - - -",
  };
  TMessageRowTexts used;
  TPackedRows rows;
  for (const std::string& datagram : datagrams) {
    SCOPED_TRACE(datagram);
    const TSyslogRow fresh = RowOf(datagram);
    TIdSysLogMessage message(nullptr);
    Read(message, datagram);
    rows.Append(used.Of(message, kReceived, RegionalFormats{}));
    const TSyslogRow packed = rows.Row(rows.size() - 1);
    EXPECT_EQ(packed.Texts, fresh.Texts);
    EXPECT_EQ(packed.Received, fresh.Received);
  }
}
