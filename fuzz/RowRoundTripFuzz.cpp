// libFuzzer target: any datagram becomes a row of seven texts, stored packed as
// the list stores it; the stored texts must be the row's, its CSV line must
// read back (RFC 4180) as exactly those seven texts, and its fixed-width line
// must hold every field whole at its place, padded to 40 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzDatagram.h"
#include "IdSysLogMessage.h"
#include "ListWriter.h"
#include "MessageRowTexts.h"
#include "PackedRows.h"
#include "Rfc4180Reader.h"
#include "SyslogRow.h"

namespace {

void CheckCsvRoundTrip(const std::vector<std::string>& fields) {
  std::string line;
  MakeListLine(line, fields, TListFormat::Csv);
  const auto records = ReadRfc4180(line);
  Check(records.has_value());
  Check(records->size() == 1);
  Check(records->front() == fields);
}

// Fields shorter than the width start at multiples of 40; a longer one is
// never cut and pushes the rest along.
void CheckFixedWidth(const std::vector<std::string>& fields) {
  std::string line;
  MakeListLine(line, fields, TListFormat::FixedWidth);
  std::size_t at = 0;
  for (const std::string& field : fields) {
    Check(line.compare(at, field.size(), field) == 0);
    const std::size_t width = field.size() < kFixedFieldWidth ? kFixedFieldWidth : field.size();
    Check(line.find_first_not_of(' ', at + field.size()) >= at + width);
    at += width;
  }
  Check(line.size() == at + 2 && line.compare(at, 2, "\r\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepOffTheNetwork();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIdSysLogMessage message(nullptr);
  ReadFuzzDatagram(message, data, size);

  const TSyslogRow row = MakeSyslogRow(message, 45000.5, RegionalFormats{});
  // Behind a row of its own, so that the stored row does not start its chunk.
  static TMessageRowTexts texts;
  TPackedRows rows;
  rows.Append(row);
  rows.Append(texts.Of(message, 45000.5, RegionalFormats{}));
  Check(rows.Row(1).Texts == row.Texts && rows.Received(1) == row.Received);
  // The files hold the seven columns; the details beyond them are the tip's.
  std::vector<std::string> fields;
  for (int text = 0; text < TSyslogRow::ColumnCount; ++text)
    fields.emplace_back(rows.Text(1, text));
  CheckCsvRoundTrip(fields);
  CheckFixedWidth(fields);
  return 0;
}
