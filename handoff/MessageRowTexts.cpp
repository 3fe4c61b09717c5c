#include "MessageRowTexts.h"

#include <string_view>

#include "DateTimeText.h"
#include "IdSysLogMessage.h"
#include "StrToInt.h"

namespace {

enum Column : std::size_t { kDate, kSender, kHost, kPri, kFacility, kSeverity, kMessage };

// The date texts of the usual formats fit well within this.
constexpr std::size_t kDateReserve = 64;

// A field that the sender left out ("-") gives no detail.
std::string_view Detail(std::string_view field) {
  return field == "-" ? std::string_view() : field;
}

template <std::size_t N>
std::string_view Decimal(std::array<char, N>& digits, unsigned value) {
  std::size_t count = 0;
  do {
    digits[N - ++count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(digits.data() + N - count, count);
}

}  // namespace

TMessageRowTexts::TMessageRowTexts() { date_.reserve(kDateReserve); }

const TRowTexts& TMessageRowTexts::Of(const TIdSysLogMessage& message, TDateTime received,
                                      const RegionalFormats& formats) {
  date_.clear();
  AppendDateTimeText(date_, message.MessageTime(), formats);
  auto& texts = texts_.Texts;
  texts[kDate] = date_;
  texts[kSender] = message.SenderAddress();
  texts[kHost] = message.Hostname();
  texts[kPri] = Decimal(pri_, static_cast<unsigned>(message.Pri()));
  texts_.Shared[kFacility] = SharedFacilityText(message.Facility());
  texts[kFacility] = SharedText(texts_.Shared[kFacility]);
  texts_.Shared[kSeverity] = SharedSeverityText(message.Severity());
  texts[kSeverity] = SharedText(texts_.Shared[kSeverity]);
  texts[kMessage] = TrimmedView(message.Msg().Text());
  texts[TSyslogRow::MsgIdText] = Detail(message.MsgId());
  texts[TSyslogRow::StructuredDataText] = Detail(message.StructuredData());
  texts[TSyslogRow::SenderTimestampText] = Detail(message.TimestampText());
  texts[TSyslogRow::ProcIdText] =
      message.AppName() == "-" ? Detail(message.ProcId()) : std::string_view();
  texts_.Received = received;
  return texts_;
}
