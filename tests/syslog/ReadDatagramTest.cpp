/*
 * Tests how a message takes a datagram from a stream or a string: how many bytes it reads, what it
 * keeps and what state it is left in. Bytes are read first and parsed afterwards, so a failed read
 * leaves the previous message readable. The same message is often used for several datagrams,
 * which shows that nothing carries over from one parse to the next. Cuts at each length and random
 * bytes check that odd input gives a message whose fields agree, and the last tests cover the time
 * stamp decoder and the masking by themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "SyslogFixture.h"

namespace {

using std::string_literals::operator""s;

using ReadDatagramTest = SyslogFixture;

// The offsets below are counted in this text and must change with it: 4 bytes of PRI, 16 of time
// stamp with its space, then 5 of host name.
const std::string kDatagram = "<34>Oct 11 22:14:15 host1 su[12]: 'su root' failed";
constexpr std::size_t kPriEnd = 4;      // after "<34>"
constexpr std::size_t kHeaderEnd = 20;  // after the time stamp's space
constexpr std::size_t kHostSpace = 25;  // the space after "host1"

}  // namespace

// Every prefix gives a defined message; under AddressSanitizer this also shows
// that nothing is read past the datagram's end.
TEST_F(ReadDatagramTest, EveryCutOfADatagramGivesADefinedMessage) {
  // Runs up to and including the full size, so both the empty and the whole datagram are covered.
  for (std::size_t length = 0; length <= kDatagram.size(); ++length) {
    const std::string cut = kDatagram.substr(0, length);
    SCOPED_TRACE(cut);
    Receive(cut);
    const bool hasPri = length >= kPriEnd;
    // The closing space is part of the stamp: a cut at 19 has all its digits but still falls back.
    const bool hasStamp = length >= kHeaderEnd;
    EXPECT_EQ(message->Pri(), hasPri ? 34 : 13);
    if (!hasStamp) {
      EXPECT_DOUBLE_EQ(message->MessageTime(), clock.now);
      EXPECT_EQ(message->Hostname(), kSender);
      // With a PRI but no full stamp, the MSG begins after the PRI; a cut such as "<34" has no PRI
      // and is MSG as a whole.
      EXPECT_EQ(message->Msg().Text(), hasPri ? cut.substr(kPriEnd) : cut);
    } else {
      EXPECT_NE(message->MessageTime(), clock.now);
      // substr stops at the end of the cut, so length 22 expects the host "ho" and length 20 an
      // empty one.
      EXPECT_EQ(message->Hostname(), cut.substr(kHeaderEnd, kHostSpace - kHeaderEnd));
      // The host's space belongs to neither field, so length 26 still gives an empty MSG and
      // length 27 its first byte.
      EXPECT_EQ(message->Msg().Text(), length > kHostSpace ? cut.substr(kHostSpace + 1) : "");
    }
  }
}

TEST_F(ReadDatagramTest, KeepsOnlyTheFirst1024Bytes) {
  std::string datagram = "<13>Oct 11 22:14:15 h ";
  // Fills up with 'x' behind the header, which stays in front.
  datagram.resize(2000, 'x');
  Receive(datagram);
  EXPECT_EQ(message->DatagramText(), datagram.substr(0, 1024));
  // PRI, stamp and "h " take 4 + 16 + 2 = 22 of the kept bytes, which leaves 1002 for the MSG.
  EXPECT_EQ(message->Msg().Text().size(), 1024u - 22u);
}

// What is not parsed is still there for whoever shows the datagram as received.
TEST_F(ReadDatagramTest, KeepsTheBytesAfterTheFirst1024ApartUntilTheNextDatagram) {
  std::string datagram = "<13>Oct 11 22:14:15 h ";
  datagram.resize(2000, 'x');
  // A different last byte shows whether the rest was kept to its very end.
  datagram.back() = 'z';
  Receive(datagram);
  EXPECT_EQ(message->CutOffText(), datagram.substr(1024));
  // A datagram with this other header is kept whole at 3020 bytes, so nothing is cut off and the
  // earlier rest must be gone.
  const std::string rfc5424 = "<13>1 - h app - - - " + std::string(3000, 'y');
  Receive(rfc5424);
  EXPECT_EQ(message->DatagramText(), rfc5424);
  EXPECT_EQ(message->CutOffText(), "");
  // Creates a rest again, so the short datagram after it has something to clear.
  Receive(datagram);
  Receive("<13>Oct 11 22:14:15 h short");
  EXPECT_EQ(message->CutOffText(), "");
}

TEST_F(ReadDatagramTest, ReadsFromTheStreamPositionOnAndOnlySizeBytes) {
  TMemoryStream stream;
  const std::string bytes = "abc<13>hello-and-more";
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(3);
  // 12 bytes from position 3 end at 15: the first three bytes are skipped and "d-more" stays in
  // the stream.
  message->ReadDatagram(stream, 12, kSender);
  EXPECT_EQ(message->DatagramText(), "<13>hello-an");
  EXPECT_EQ(message->Msg().Text(), "hello-an");
  EXPECT_EQ(stream.Position(), 15);
}

TEST_F(ReadDatagramTest, ShortStreamRaisesReadErrorAndKeepsTheParsedFields) {
  Receive("<34>Oct 11 22:14:15 host1 first");
  TMemoryStream stream;
  stream.Write("<13>hello", 9);
  // Writing leaves the position at the end, so it is set back before reading.
  stream.SetPosition(0);
  // One byte more is asked for than the nine written; a partial read is an error, not a short
  // datagram.
  EXPECT_THROW(message->ReadDatagram(stream, 10, "198.51.100.1"), EReadError);
  EXPECT_EQ(message->DatagramText(), "<34>Oct 11 22:14:15 host1 first");
  EXPECT_EQ(message->Pri(), 34);
  EXPECT_EQ(message->Hostname(), "host1");
  EXPECT_EQ(message->Msg().Text(), "first");
}

TEST_F(ReadDatagramTest, NegativeSizeReadsAnEmptyDatagram) {
  TMemoryStream stream;
  stream.Write("<34>x", 5);
  stream.SetPosition(0);
  // A negative size counts as zero: nothing of "<34>x" is read, so PRI is the default and the
  // sender stands in as host.
  message->ReadDatagram(stream, -1, kSender);
  EXPECT_EQ(message->DatagramText(), "");
  EXPECT_EQ(message->Pri(), 13);
  EXPECT_EQ(message->Hostname(), kSender);
}

// One message reading datagrams of growing and shrinking lengths, as the
// fuzz targets and callers without Reset do: each reads as a new message
// would, and the message holds room for the longest it read, not for the
// largest datagram there can be.
TEST_F(ReadDatagramTest, AMessageHoldsRoomOnlyForTheDatagramsItRead) {
  const std::string header = "<13>Oct 11 22:14:15 h ";
  std::size_t longest = 0;
  // Growing and shrinking in turn: leftovers would show in a short datagram after a long one, and
  // the capacity may follow only the longest so far.
  const std::size_t lengths[] = {0, 60, 10, 300, 1500, 40, 8000, 5};
  for (const std::size_t length : lengths) {
    const std::string datagram = header + std::string(length, 'x');
    SCOPED_TRACE(datagram.size());
    Receive(datagram);
    // Reads the same datagram once with no history, as the measure for the reused message.
    TIdSysLogMessage fresh(nullptr);
    TMemoryStream stream;
    stream.Write(datagram.data(), datagram.size());
    stream.SetPosition(0);
    fresh.ReadDatagram(stream, static_cast<std::int64_t>(datagram.size()), kSender);
    EXPECT_EQ(message->DatagramText(), fresh.DatagramText());
    EXPECT_EQ(message->Msg().Text(), fresh.Msg().Text());
    // Room may be up to twice the datagram, with a floor of 64: the 22 bytes of the bare header
    // would otherwise allow just 44.
    EXPECT_LE(fresh.DatagramText().capacity(), std::max<std::size_t>(2 * datagram.size(), 64));
    // Raised before the check, because the datagram just read counts too.
    longest = std::max(longest, datagram.size());
    EXPECT_LE(message->DatagramText().capacity(), std::max<std::size_t>(2 * longest, 64));
  }
}

TEST_F(ReadDatagramTest, EachParseSetsEveryFieldAnew) {
  Receive("<34>Oct 11 22:14:15 host1 su: first");
  // Takes no sender, so the fallback host below is the one remembered from Receive.
  message->SetDatagramText("second");
  EXPECT_EQ(message->Pri(), 13);
  EXPECT_EQ(message->Facility(), sfUserLevel);
  EXPECT_DOUBLE_EQ(message->MessageTime(), clock.now);
  EXPECT_EQ(message->Hostname(), kSender);
  EXPECT_EQ(message->Msg().Text(), "second");
  EXPECT_EQ(message->DatagramText(), "second");
}

// Random bytes of any value and length up to the receive buffer's size, some
// behind a valid PRI and HEADER: the parse never fails and its results hold
// together.
TEST_F(ReadDatagramTest, RandomBytesAlwaysGiveAConsistentMessage) {
  // A fixed seed repeats the same datagrams in each run, so a failure can be reproduced.
  std::mt19937 random(20240229);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 8192);
  for (int round = 0; round < 300; ++round) {
    // Every third datagram starts with a valid PRI and stamp; random bytes would hardly ever form
    // one, and host and MSG parsing would go untested.
    std::string datagram = round % 3 == 0 ? "<13>Oct 11 22:14:15 " : "";
    // The first 40 rounds use their number as the length, for the short texts where bounds matter
    // most. The valid start is never cut, so round 3 still has 20 bytes.
    const std::size_t size = round < 40 ? static_cast<std::size_t>(round) : length(random);
    while (datagram.size() < size) datagram.push_back(static_cast<char>(byte(random)));
    ASSERT_NO_THROW(Receive(datagram));
    const std::string& kept = message->DatagramText();
    ASSERT_EQ(kept, datagram.substr(0, 1024));
    EXPECT_LE(message->Pri(), 191);
    // The three values must agree whatever was read.
    EXPECT_EQ(message->Pri(),
              FacilityCode(message->Facility()) * 8 + SeverityCode(message->Severity()));
    const std::string& text = message->Msg().Text();
    // Stops here on failure, because the subtraction in the next check would wrap below zero.
    ASSERT_LE(text.size(), kept.size());
    EXPECT_EQ(kept.compare(kept.size() - text.size(), text.size(), text), 0)
        << "MSG is not the tail";
    // The sender is used as it was passed in; masking concerns a host name taken from the
    // datagram.
    if (message->Hostname() != kSender) {
      for (char c : message->Hostname()) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
  }
}

namespace {

// A stamp that cannot be decoded and which of two errors it raises.
struct StampErrorCase {
  std::string stamp;
  bool malformed;       // true: EInvalidSyslogMessage; false: EConvertError
  std::string message;  // expected text when malformed
};

// A wrong length, a last byte other than a space and day 32 count as malformed, and the message
// quotes the stamp with high bytes shown as "?". An unknown month, 30 February and hour 24 have
// the right form but cannot be converted.
const StampErrorCase kStampErrors[] = {
    {"Oct 11 22:14:1", true, "Invalid syslog message: incorrect timestamp \"Oct 11 22:14:1\""},
    {"Oct 11 22:14:15 x", true,
     "Invalid syslog message: incorrect timestamp \"Oct 11 22:14:15 x\""},
    {"Oct 11 22:14:15\xE4", true,
     "Invalid syslog message: incorrect timestamp \"Oct 11 22:14:15?\""},
    {"Oct 32 22:14:15 ", true, "Invalid syslog message: incorrect timestamp \"Oct 32 22:14:15 \""},
    {"", true, "Invalid syslog message: incorrect timestamp \"\""},
    {"Foo 11 22:14:15 ", false, ""},
    {"Feb 30 22:14:15 ", false, ""},
    {"Oct 11 24:14:15 ", false, ""},
    {"Oct 11 22:14:60 ", false, ""},
};

}  // namespace

TEST_F(ReadDatagramTest, DecodeTimestampRaisesTheRightErrors) {
  EXPECT_DOUBLE_EQ(message->DecodeTimestamp("Oct 11 22:14:15 "),
                   EncodeDate(2023, 10, 11) + EncodeTime(22, 14, 15, 0));
  for (const StampErrorCase& c : kStampErrors) {
    SCOPED_TRACE(c.stamp);
    TDateTime unused = 0;
    // The variant without exceptions answers false for both kinds of error.
    EXPECT_FALSE(message->TryDecodeTimestamp(c.stamp, unused));
    try {
      message->DecodeTimestamp(c.stamp);
      ADD_FAILURE() << "no error raised";
    } catch (const EInvalidSyslogMessage& e) {
      EXPECT_TRUE(c.malformed);
      EXPECT_EQ(e.Message(), c.message);
    } catch (const EConvertError&) {
      // Reaching this handler is right only for the rows not marked malformed.
      EXPECT_FALSE(c.malformed);
    }
  }
}

TEST(MaskNonAscii, ReplacesHighBytesOnly) {
  // 0x7F is the last ASCII value and stays, 0x80 is the first one replaced. The s suffix keeps the
  // bytes behind the zero in the test.
  std::string text = "a\x7F\x80\xFF\0\tz"s;
  TIdSysLogMessage::MaskNonAscii(text);
  EXPECT_EQ(text, "a\x7F??\0\tz"s);
}
