// libFuzzer target: any bytes as one datagram must parse into a consistent
// message without crash, hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "DateTime.h"
#include "FuzzDatagram.h"
#include "IdSysLogMessage.h"

namespace {

// A field of the header as it stands in the datagram, 1 to `longest` bytes.
void CheckField(const std::string& kept, std::string_view field, std::size_t longest) {
  Check(!field.empty() && field.size() <= longest);
  Check(field.data() >= kept.data() && field.data() + field.size() <= kept.data() + kept.size());
}

int Number(std::string_view text, std::size_t first, std::size_t count) {
  int value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    Check(text[i] >= '0' && text[i] <= '9');
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool DateExists(int year, int month, int day) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The optional fraction after the seconds at `cursor`, moved past it, in
// milliseconds: its first three digits.
int ReadMilliseconds(std::string_view stamp, std::size_t& cursor) {
  if (stamp[cursor] != '.') return 0;
  const std::size_t first = ++cursor;
  while (cursor < stamp.size() && stamp[cursor] >= '0' && stamp[cursor] <= '9') ++cursor;
  const std::size_t digits = cursor - first;
  Check(digits >= 1 && digits <= 6 && cursor < stamp.size());
  const std::string padded = std::string(stamp.substr(first, digits < 3 ? digits : 3)) + "00";
  return Number(padded, 0, 3);
}

// "Z" or "+hh:mm"/"-hh:mm" at `cursor`, ending the stamp, as seconds east of UTC.
long OffsetSeconds(std::string_view stamp, std::size_t cursor) {
  if (stamp[cursor] == 'Z') {
    Check(stamp.size() == cursor + 1);
    return 0;
  }
  Check(stamp.size() == cursor + 6 && (stamp[cursor] == '+' || stamp[cursor] == '-'));
  const long minutes = Number(stamp, cursor + 1, 2) * 60 + Number(stamp, cursor + 4, 2);
  return (stamp[cursor] == '-' ? -60 : 60) * minutes;
}

// A stamp "YYYY-MM-DDThh:mm:ss[.f]" with its offset, read here on its own:
// its instant through the C library, shown in local time as the message's
// time is, to the millisecond.
void CheckMessageTime(std::string_view stamp, TDateTime messageTime) {
  Check(stamp.size() >= 20);
  std::tm utc{};
  utc.tm_year = Number(stamp, 0, 4) - 1900;
  utc.tm_mon = Number(stamp, 5, 2) - 1;
  utc.tm_mday = Number(stamp, 8, 2);
  utc.tm_hour = Number(stamp, 11, 2);
  utc.tm_min = Number(stamp, 14, 2);
  utc.tm_sec = Number(stamp, 17, 2);
  Check(DateExists(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday));
  Check(utc.tm_hour <= 23 && utc.tm_min <= 59 && utc.tm_sec <= 59);
  std::size_t cursor = 19;
  const int millisecond = ReadMilliseconds(stamp, cursor);
  const std::time_t instant = timegm(&utc) - OffsetSeconds(stamp, cursor);
  std::tm local{};
  Check(localtime_r(&instant, &local) != nullptr);
  const DateParts date = DecodeDate(messageTime);
  const TimeParts time = DecodeTime(messageTime);
  Check(date.year == local.tm_year + 1900 && date.month == local.tm_mon + 1 &&
        date.day == local.tm_mday);
  Check(time.hour == local.tm_hour && time.minute == local.tm_min && time.second == local.tm_sec &&
        time.millisecond == millisecond);
}

void CheckRfc5424Fields(const TIdSysLogMessage& message) {
  const std::string& kept = message.DatagramText();
  CheckField(kept, message.TimestampText(), 32);
  CheckField(kept, message.AppName(), 48);
  CheckField(kept, message.ProcId(), 128);
  CheckField(kept, message.MsgId(), 32);
  CheckField(kept, message.StructuredData(), kept.size());
  Check(message.Hostname().size() <= 255);
  const std::string_view appName = message.AppName();
  if (appName != "-") Check(message.Msg().Text().starts_with(appName));
  if (message.TimestampText() != "-")
    CheckMessageTime(message.TimestampText(), message.MessageTime());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepOffTheNetwork();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIdSysLogMessage message(nullptr);
  ReadFuzzDatagram(message, data, size);

  const std::string& kept = message.DatagramText();
  Check(message.Pri() <= 191);
  Check(message.Pri() == FacilityCode(message.Facility()) * 8 + SeverityCode(message.Severity()));
  const std::string& text = message.Msg().Text();
  Check(text.size() <= kept.size());
  if (message.Version() == 0) {
    Check(kept.size() == (size < 1024 ? size : 1024));
    Check(kept.compare(kept.size() - text.size(), text.size(), text) == 0);
    Check(message.AppName().empty() && message.StructuredData().empty());
    // An RFC 3339 stamp in place of the RFC 3164 HEADER is kept as sent.
    if (!message.TimestampText().empty()) {
      CheckField(kept, message.TimestampText(), 32);
      CheckMessageTime(message.TimestampText(), message.MessageTime());
    }
  } else {
    Check(kept.size() == (size < 8192 ? size : 8192));
    CheckRfc5424Fields(message);
  }

  // The pieces of the MSG are read on demand; a bracketed piece that is no
  // number is the one failure they may raise.
  message.Msg().Process();
  message.Msg().Content();
  try {
    message.Msg().PID();
  } catch (const EConvertError&) {
  }
  return 0;
}
