#include "MessageRowTexts.h"

#include <functional>
#include <string_view>
#include <utility>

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

// Where `field` stands in `text`, when it is a view into it.
bool PositionIn(std::string_view text, std::string_view field, std::size_t& position) {
  const std::less_equal<const char*> notAfter;
  if (field.empty() || !notAfter(text.data(), field.data()) ||
      !notAfter(field.data() + field.size(), text.data() + text.size())) {
    return false;
  }
  position = static_cast<std::size_t>(field.data() - text.data());
  return true;
}

}  // namespace

TMessageRowTexts::TMessageRowTexts() {
  date_.reserve(kDateReserve);
  wholeDatagram_.reserve(static_cast<std::size_t>(TIdSysLogMessage::kMaxRfc5424DatagramLength));
}

const TRowTexts& TMessageRowTexts::Of(const TIdSysLogMessage& message, TDateTime received,
                                      const RegionalFormats& formats, std::uint16_t port) {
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
  PackDatagram(message, port);
  return texts_;
}

// The texts that the datagram holds as they are, found where the parser took
// them from; the packer checks each before it leaves it out.
void TMessageRowTexts::PackDatagram(const TIdSysLogMessage& message, std::uint16_t port) {
  const std::string_view datagram = message.DatagramText();
  const auto& texts = texts_.Texts;
  std::array<TDatagramPiece, 6> pieces{};
  std::size_t count = 0;
  std::size_t position = 0;
  // The message text is the end of the datagram, unless RFC 5424 put a tag before it.
  const std::string_view msg = message.Msg().Text();
  const bool msgAtEnd = datagram.ends_with(msg);
  const std::size_t msgStart = datagram.size() - msg.size();
  if (msgAtEnd) {
    pieces[count++] = {msgStart + static_cast<std::size_t>(texts[kMessage].data() - msg.data()),
                       kMessage};
  }
  // The host name follows the sender's time stamp, or comes with a space before the message.
  const std::string_view host = texts[kHost];
  const std::string_view stamp = message.TimestampText();
  if (PositionIn(datagram, stamp, position)) {
    pieces[count++] = {position + stamp.size() + 1, kHost};
  } else if (msgAtEnd && msgStart > host.size()) {
    pieces[count++] = {msgStart - 1 - host.size(), kHost};
  }
  for (const int detail :
       {static_cast<int>(TSyslogRow::MsgIdText), static_cast<int>(TSyslogRow::StructuredDataText),
        static_cast<int>(TSyslogRow::SenderTimestampText),
        static_cast<int>(TSyslogRow::ProcIdText)}) {
    if (PositionIn(datagram, texts[static_cast<std::size_t>(detail)], position)) {
      pieces[count++] = {position, detail};
    }
  }
  // In the order of their positions; a handful, so by insertion.
  for (std::size_t i = 1; i < count; ++i) {
    for (std::size_t j = i; j > 0 && pieces[j].Position < pieces[j - 1].Position; --j) {
      std::swap(pieces[j], pieces[j - 1]);
    }
  }
  // The pieces lie in the parsed start, so their positions hold in the whole.
  std::string_view whole = datagram;
  if (!message.CutOffText().empty()) {
    wholeDatagram_.assign(datagram);
    wholeDatagram_.append(message.CutOffText());
    whole = wholeDatagram_;
  }
  texts_.Datagram = datagram_.Pack(whole, port, texts_, std::span(pieces.data(), count));
}
