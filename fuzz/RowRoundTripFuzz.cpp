// libFuzzer target: any datagram becomes a row of seven texts, stored packed as
// the list stores it; the stored texts must be the row's, its CSV line must
// read back (RFC 4180) as exactly those seven texts, an apostrophe put before
// a text that starts like a spreadsheet formula, and its fixed-width line must
// hold every field in a visible form that reads back as the field, whole at
// its place, padded to 40 bytes. The listener's path, a reset, reused message
// whose row texts and storage held a longer earlier message, must give the
// same row as a fresh message. Every row gives back the datagram it was made
// of, byte for byte, and the sender's port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStream.h"
#include "CsvCellRule.h"
#include "FuzzDatagram.h"
#include "IdSysLogMessage.h"
#include "ListWriter.h"
#include "LocalClock.h"
#include "MessageRowTexts.h"
#include "PackedRows.h"
#include "Rfc4180Reader.h"
#include "RowDatagram.h"
#include "SyslogRow.h"

namespace {

// The line reads back as the fields, each with a leading apostrophe where it
// starts like a spreadsheet formula.
void CheckCsvRoundTrip(const std::vector<std::string>& fields) {
  std::string line;
  MakeListLine(line, fields, TListFormat::Csv);
  const auto records = ReadRfc4180(line);
  Check(records.has_value());
  Check(records->size() == 1);
  Check(records->front().size() == fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    Check(records->front()[i] == CsvCellOf(fields[i]));
}

// The value of an upper-case hex digit; anything else fails the check.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  Check(c >= 'A' && c <= 'F');
  return c - 'A' + 10;
}

// Reads `count` bytes written in the fixed-width file's visible form from
// `at` on and moves `at` behind them: "\\" is a backslash, "\xHH" the byte
// HH, any other byte itself; a byte that the visible form never holds as it
// is (a control, a lone backslash) fails the check.
std::string ReadVisible(std::string_view line, std::size_t& at, std::size_t count) {
  std::string text;
  while (text.size() < count) {
    Check(at < line.size());
    const auto byte = static_cast<unsigned char>(line[at]);
    Check(byte >= 0x20 && byte != 0x7F);
    if (byte != '\\') {
      text.push_back(line[at++]);
      continue;
    }
    Check(at + 1 < line.size());
    if (line[at + 1] == '\\') {
      text.push_back('\\');
      at += 2;
      continue;
    }
    Check(line[at + 1] == 'x' && at + 3 < line.size());
    text.push_back(static_cast<char>(HexDigit(line[at + 2]) * 16 + HexDigit(line[at + 3])));
    at += 4;
  }
  return text;
}

// No UTF-8 C1 control (C2 80 to C2 9F) anywhere in the written line.
void CheckNoC1(std::string_view line) {
  for (std::size_t at = 0; at + 1 < line.size(); ++at) {
    const auto next = static_cast<unsigned char>(line[at + 1]);
    Check(static_cast<unsigned char>(line[at]) != 0xC2 || next < 0x80 || next > 0x9F);
  }
}

// Every field reads back from its visible form; fields whose form is shorter
// than the width start at multiples of 40, a longer one is never cut and
// pushes the rest along.
void CheckFixedWidth(const std::vector<std::string>& fields) {
  std::string line;
  MakeListLine(line, fields, TListFormat::FixedWidth);
  CheckNoC1(line);
  std::size_t at = 0;
  for (const std::string& field : fields) {
    const std::size_t start = at;
    Check(ReadVisible(line, at, field.size()) == field);
    const std::size_t width = std::max(at - start, kFixedFieldWidth);
    Check(line.find_first_not_of(' ', at) >= start + width);
    at = start + width;
  }
  Check(line.size() == at + 2 && line.compare(at, 2, "\r\n") == 0);
}

// A datagram longer than `data` where the bound allows, with every field
// an RFC 5424 or RFC 3164 message can fill, as the input's size chooses, so
// that an input always takes the same path.
std::string LongerEarlierDatagram(const std::uint8_t* data, std::size_t size) {
  const bool rfc5424 = size % 2 == 0;
  std::string earlier =
      rfc5424 ? "<191>1 2003-10-11T22:14:15.003+02:00 earlier-host.example.com application-name "
                "process-id-12345 MSGID-EARLIER [exampleSDID@32473 iut=\"3\" eventSource="
                "\"Application\" eventID=\"1011\"][other@1 a=\"b\"] \xEF\xBB\xBF"
              : "<191>Oct 11 22:14:15 earlier-host.example.com earlier_tag[4294967295]: ";
  earlier.append(reinterpret_cast<const char*>(data), size);
  earlier.append(" and a tail that makes it longer still");
  // An RFC 3164 one runs past the bytes parsed, so that its end is kept apart.
  constexpr auto kParsed = static_cast<std::size_t>(TIdSysLogMessage::kMaxDatagramLength);
  if (!rfc5424) earlier.resize(std::max(earlier.size(), kParsed + 100), '.');
  earlier.resize(std::min<std::size_t>(
      earlier.size(), static_cast<std::size_t>(TIdSysLogMessage::kMaxRfc5424DatagramLength)));
  return earlier;
}

// Formats whose date text is longer than the defaults', so that the reused
// texts' own room held more than the row now written needs.
RegionalFormats LongFormats() {
  RegionalFormats formats;
  formats.ShortDateFormat = "'day' dd 'of month' mm 'in the year' yyyy";
  formats.TimeAMString = "in the morning";
  formats.TimePMString = "in the afternoon";
  return formats;
}

// The bytes that ReadFuzzDatagram hands to the message: what the receiver read.
std::string ReceivedBytes(const std::uint8_t* data, std::size_t size) {
  const auto most = static_cast<std::size_t>(TIdSysLogMessage::kMaxRfc5424DatagramLength);
  return std::string(reinterpret_cast<const char*>(data), std::min(size, most));
}

// As the listener does it: one message per activation, reset before each
// datagram, its row texts made in the same room and packed after the rows of
// earlier datagrams, whose storage is reused once they left.
void CheckReusedPath(const std::uint8_t* data, std::size_t size, const TSyslogRow& fresh) {
  static TIdSysLogMessage reused(nullptr);
  static TMessageRowTexts texts;
  static TPackedRows rows;
  rows.Clear();

  const std::string earlier = LongerEarlierDatagram(data, size);
  TMemoryStream stream;
  stream.Write(earlier.data(), earlier.size());
  stream.SetPosition(0);
  reused.Reset();
  reused.ReadDatagram(stream, static_cast<std::int64_t>(earlier.size()),
                      "2001:db8:85a3:0:0:8a2e:370:7334");
  rows.Append(texts.Of(reused, 45001.75, LongFormats()));
  Check(DatagramOf(rows.Row(0)) == earlier);

  reused.Reset();
  ReadFuzzDatagram(reused, data, size);
  rows.Append(texts.Of(reused, 45000.5, RegionalFormats{}, 65535));
  const TSyslogRow row = rows.Row(1);
  Check(row.Texts == fresh.Texts && rows.Received(1) == fresh.Received);
  Check(DatagramOf(row) == ReceivedBytes(data, size) && PeerPortOf(row) == 65535);
}

// The parser's clock stands still, so that a message without a time of its
// own dates the same in both paths.
class StillClock : public Clock {
 public:
  TDateTime Now() const override { return 45000.25; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepOffTheNetwork();
  static const StillClock clock;
  TIdSysLogMessage::SetClock(&clock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIdSysLogMessage message(nullptr);
  ReadFuzzDatagram(message, data, size);

  const TSyslogRow row = MakeSyslogRow(message, 45000.5, RegionalFormats{});
  const std::string received = ReceivedBytes(data, size);
  Check(DatagramOf(row) == received && PeerPortOf(row) == 0);
  // Behind a row of its own, so that the stored row does not start its chunk.
  static TMessageRowTexts texts;
  TPackedRows rows;
  rows.Append(row);
  rows.Append(texts.Of(message, 45000.5, RegionalFormats{}, 514));
  Check(rows.Row(1).Texts == row.Texts && rows.Received(1) == row.Received);
  Check(DatagramOf(rows.Row(1)) == received && PeerPortOf(rows.Row(1)) == 514);
  // The files hold the seven columns; the details beyond them are the tip's.
  std::vector<std::string> fields;
  for (int text = 0; text < TSyslogRow::ColumnCount; ++text)
    fields.emplace_back(rows.Text(1, text));
  CheckReusedPath(data, size, row);
  CheckCsvRoundTrip(fields);
  CheckFixedWidth(fields);
  // The input's own bytes as a field, before the parser had its say.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  CheckCsvRoundTrip({raw, "x"});
  CheckFixedWidth({raw, "x"});
  return 0;
}
