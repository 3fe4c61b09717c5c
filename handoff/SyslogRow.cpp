#include "SyslogRow.h"

#include <string_view>

#include "DateTimeText.h"
#include "IdSysLogMessage.h"
#include "LocalClock.h"
#include "StrToInt.h"
#include "UserRegionalFormats.h"

namespace {

enum Column : std::size_t { kDate, kSender, kHost, kPri, kFacility, kSeverity, kMessage };

constexpr std::size_t kDatagramBytes = TIdSysLogMessage::kMaxDatagramLength;
// Date texts of the usual formats, an IPv4 address, and the vocabulary's
// longest texts
// fit well within these, and so do a MSGID (32 bytes), a time stamp (32) and
// the structured data of the usual senders.
constexpr std::array<std::size_t, TSyslogRow::TextCount> kReserve = {
    64, 64, kDatagramBytes, 16, 64, 64, kDatagramBytes, 32, 256, 32};

void AssignDecimal(std::string& out, unsigned value) {
  char digits[12];
  std::size_t count = 0;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.assign(digits + sizeof digits - count, count);
}

// A field that the sender left out ("-") gives no detail.
void AssignDetail(std::string& out, std::string_view field) {
  if (field == "-") {
    out.clear();
  } else {
    out.assign(field);
  }
}

}  // namespace

void FillSyslogRow(TSyslogRow& row, const TIdSysLogMessage& message, TDateTime received,
                   const RegionalFormats& formats) {
  auto& texts = row.Texts;
  texts[kDate].clear();
  AppendDateTimeText(texts[kDate], message.MessageTime(), formats);
  texts[kSender].assign(message.SenderAddress());
  texts[kHost].assign(message.Hostname());
  AssignDecimal(texts[kPri], static_cast<unsigned>(message.Pri()));
  texts[kFacility].assign(FacilityText(message.Facility()));
  texts[kSeverity].assign(SeverityText(message.Severity()));
  texts[kMessage].assign(TrimmedView(message.Msg().Text()));
  AssignDetail(texts[TSyslogRow::MsgIdText], message.MsgId());
  AssignDetail(texts[TSyslogRow::StructuredDataText], message.StructuredData());
  AssignDetail(texts[TSyslogRow::SenderTimestampText], message.TimestampText());
  row.Received = received;
}

void ReserveRowTexts(TSyslogRow& row) {
  for (std::size_t column = 0; column < kReserve.size(); ++column) {
    row.Texts[column].reserve(kReserve[column]);
  }
}

TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message, TDateTime received,
                         const RegionalFormats& formats) {
  TSyslogRow row;
  FillSyslogRow(row, message, received, formats);
  return row;
}

TSyslogRow MakeSyslogRow(const TIdSysLogMessage& message) {
  // Taken first: the time at which the handler ran.
  const TDateTime received = Now();
  return MakeSyslogRow(message, received, *UserRegionalFormats());
}
