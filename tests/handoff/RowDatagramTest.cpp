#include <gtest/gtest.h>

#include <string>

#include "ByteStream.h"
#include "DateTime.h"
#include "IdSysLogMessage.h"
#include "MessageRowTexts.h"
#include "PackedRows.h"
#include "RegionalFormats.h"
#include "RowDatagram.h"
#include "SyslogRow.h"

namespace {

// A row keeps the datagram it was made from, whole, in few bytes of its own.
class RowDatagramTest : public ::testing::Test {
 protected:
  // The stored row of `datagram` from 192.0.2.7, port `port`.
  TSyslogRow StoredRowOf(const std::string& datagram, std::uint16_t port) {
    TIdSysLogMessage message(nullptr);
    TMemoryStream stream;
    stream.Write(datagram.data(), datagram.size());
    stream.SetPosition(0);
    message.ReadDatagram(stream, stream.Size(), "192.0.2.7");
    rows_.Append(texts_.Of(message, EncodeDate(2024, 3, 5), RegionalFormats{}, port));
    return rows_.Row(rows_.size() - 1);
  }

  TMessageRowTexts texts_;
  TPackedRows rows_;
};

}  // namespace

TEST_F(RowDatagramTest, EveryDatagramComesBackWholeWithItsPort) {
  const std::string datagrams[] = {
      "<34>Oct 11 22:14:15 mymachine su: 'su root' failed on /dev/pts/8",
      "<13>Mar  5 09:00:00 host   padded message \r\n",
      "<13>Mar  5 09:00:00 h\xC3\xA4st text with \xC3\xA4 in it",
      "<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog 12 ID47 "
      "[exampleSDID@32473 iut=\"3\" eventSource=\"Application\"][x@1 a=\"\\]\"] An event",
      "<165>1 2003-10-11T22:14:15.003Z host - 42 ID1 - \xEF\xBB\xBFwith a byte order mark",
      "<13>1 - - - - - -",
      "<13>2024-03-05T09:00:00Z host app: an RFC 3339 stamp",
      "no syslog at all, the sender's bytes only",
      "",
      std::string("\0\x01\xFF\x80 binary", 10),
      "<13>Mar  5 09:00:00 host " + std::string(1200, 'x'),
      "<13>1 - host app - - - " + std::string(8000, 'y'),
  };
  std::uint16_t port = 1;
  for (const std::string& datagram : datagrams) {
    SCOPED_TRACE(datagram.substr(0, 80));
    port = static_cast<std::uint16_t>(port * 7 + 1);
    const TSyslogRow row = StoredRowOf(datagram, port);
    // Also an RFC 3164 datagram of which only the first 1024 bytes are read.
    EXPECT_EQ(DatagramOf(row), datagram);
    EXPECT_EQ(PeerPortOf(row), port);
  }
}

// The texts that the row holds anyway are not kept twice.
TEST_F(RowDatagramTest, TextsOfTheRowAreNotKeptTwice) {
  const struct {
    std::string datagram;
    std::size_t mostOwnBytes;
  } cases[] = {
      // The PRI, the time stamp and the header's spaces; the host and the message are texts.
      {"<34>Oct 11 22:14:15 mymachine su: 'su root' failed on /dev/pts/8", 30},
      // RFC 5424: the PRI, the version and the spaces; the tagged message is kept, but not the
      // host, the MSGID, the structured data or the time stamp.
      {"<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog - ID47 "
       "[exampleSDID@32473 iut=\"3\" eventSource=\"Application\"] An application event",
       70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.datagram);
    const TSyslogRow row = StoredRowOf(c.datagram, 514);
    EXPECT_EQ(DatagramOf(row), c.datagram);
    EXPECT_LE(row.Datagram.size(), c.mostOwnBytes);
  }
}

// A row made without a datagram (a copy from plain texts) keeps none.
TEST_F(RowDatagramTest, RowWithoutDatagramShowsNone) {
  TSyslogRow plain;
  plain.Texts[6] = "text";
  rows_.Append(plain);
  const TSyslogRow stored = rows_.Row(0);
  EXPECT_FALSE(HasDatagram(stored));
  EXPECT_EQ(DatagramOf(stored), "");
  EXPECT_EQ(PeerPortOf(stored), 0);
  EXPECT_EQ(stored.Texts[6], "text");
}

// The packer is offered pieces where the row's texts are thought to stand; a
// piece whose text does not stand there whole, byte for byte, or that
// overlaps the one before stays in the bytes kept, and the datagram comes
// back whole.
TEST(RowDatagramPackerTest, APieceIsLeftOutOnlyWhereItsTextStandsWhole) {
  // The host name stands at 20, the message text at 27.
  const std::string datagram = "<13>Mar  5 09:00:00 myhost the message text";
  constexpr int kHost = 2;
  constexpr int kMessage = 6;
  const struct {
    const char* what;
    std::string host;
    std::string message;
    std::size_t hostAt;
    bool bothLeftOut = false;
  } cases[] = {
      {"both stand", "myhost", "the message text", 20, true},
      {"the host's last byte differs", "myhosT", "the message text", 20},
      {"the message's last byte differs", "myhost", "the message texT", 20},
      {"the host's first byte differs", "Myhost", "the message text", 20},
      {"the message runs past the end", "myhost", "the message text!", 20},
      {"the host stands one byte later", "myhost", "the message text", 21},
      {"the host overlaps the message by one byte", "myhost t", "the message text", 20},
      {"the host overlaps the message by more", "myhost the", "the message text", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRowTexts texts;
    texts.Texts[kHost] = c.host;
    texts.Texts[kMessage] = c.message;
    const TDatagramPiece pieces[] = {{c.hostAt, kHost}, {27, kMessage}};
    TDatagramPacker packer;
    TSyslogRow row;
    row.Texts[kHost] = c.host;
    row.Texts[kMessage] = c.message;
    row.Datagram = std::string(packer.Pack(datagram, 514, texts, pieces));
    EXPECT_EQ(DatagramOf(row), datagram);
    EXPECT_EQ(PeerPortOf(row), 514);
    // The header with two pieces, and the bytes that are neither.
    EXPECT_EQ(row.Datagram.size() == 9 + datagram.size() - 6 - 16, c.bothLeftOut);
  }
}
