// libFuzzer target: any datagram becomes a row of seven texts; its CSV line
// must read back (RFC 4180) as exactly those seven texts, and its fixed-width
// line must hold every field whole at its place, padded to 40 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzDatagram.h"
#include "IdSysLogMessage.h"
#include "ListWriter.h"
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
  // The files hold the seven columns; the details beyond them are the tip's.
  const std::vector<std::string> fields(row.Texts.begin(),
                                        row.Texts.begin() + TSyslogRow::ColumnCount);
  CheckCsvRoundTrip(fields);
  CheckFixedWidth(fields);
  return 0;
}
