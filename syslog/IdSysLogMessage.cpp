#include "IdSysLogMessage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "LocalHostAddress.h"
#include "Rfc3339Header.h"
#include "Rfc5424Header.h"
#include "SyslogTimestamp.h"

namespace {

constexpr int kMaxPri = 191;
constexpr std::size_t kMaxPriDigits = 4;

std::atomic<const Clock*> parserClock{nullptr};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "<digits>" from `cursor` on, moving the cursor past ">". False for a
// missing "<" or ">", no digits, more than four digits, another byte among the
// digits or a number above 191; the cursor is then undefined.
bool ReadPriSection(std::string_view text, std::size_t& cursor, int& value) {
  if (cursor >= text.size() || text[cursor] != '<') return false;
  std::size_t digits = 0;
  value = 0;
  while (++cursor < text.size() && IsDigit(text[cursor])) {
    if (++digits > kMaxPriDigits) return false;
    value = value * 10 + (text[cursor] - '0');
  }
  if (cursor >= text.size() || text[cursor] != '>') return false;
  ++cursor;
  return digits > 0 && value <= kMaxPri;
}

// The calendar date of the parser's clock. The date of the last day asked for
// is kept per thread: the clock moves on, the day rarely does.
DateParts Today() {
  thread_local TDateTime cachedDay = std::numeric_limits<TDateTime>::quiet_NaN();
  thread_local DateParts cachedDate;
  const TDateTime now = TIdSysLogMessage::CurrentClock().Now();
  const TDateTime day = std::trunc(now);
  if (day != cachedDay) {
    cachedDate = DecodeDate(now);
    cachedDay = day;
  }
  return cachedDate;
}

// The default is replaced by every parse; a name that the setter would refuse
// is left out rather than failing the message.
void AssignDefaultHostname(std::string& hostname) {
  const std::string& address = LocalHostAddress();
  if (address.find(' ') == std::string::npos) {
    hostname.assign(address);
  } else {
    hostname.clear();
  }
}

}  // namespace

TIdSysLogMessage::TIdSysLogMessage(TComponent* owner) : TComponent(owner) {
  AssignDefaultHostname(hostname_);
}

TIdSysLogMessage::~TIdSysLogMessage() = default;

void TIdSysLogMessage::ReadDatagram(TStream& data, std::int64_t size,
                                    const std::string& senderAddress) {
  const auto count =
      static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kMaxRfc5424DatagramLength));
  senderAddress_ = senderAddress;
  // Read aside first: a stream that fails leaves DatagramText as it was.
  // Swapped rather than copied: an inline copy of the bytes measured slower
  // than filling the buffer and swapping, though it ran fewer instructions.
  // Grown only to the datagram: a message made per datagram neither pays for
  // nor holds a full-size buffer; Reset gives a reused one its full room.
  readBuffer_.resize(count);
  data.ReadBuffer(readBuffer_.data(), count);
  datagramText_.swap(readBuffer_);
  ParseDatagram(static_cast<std::size_t>(kMaxDatagramLength));
}

void TIdSysLogMessage::Reset() {
  if (!Name().empty()) SetName({});
  // The fields of a new message, set directly: a reused message is reset for
  // every datagram.
  pri_ = kDefaultPri;
  facility_ = kDefaultFacility;
  severity_ = kDefaultSeverity;
  messageTime_ = 0;
  AssignDefaultHostname(hostname_);
  datagramText_.clear();
  cutOffText_.clear();
  senderAddress_.clear();
  msg_.ClearText();
  if (msg_.PIDAvailable()) msg_.SetPIDAvailable(false);
  ClearRfc5424Fields();
  // Parsing writes at most a whole datagram into the host name or the text;
  // an RFC 5424 text adds its APP-NAME and PROCID (at most 176 bytes) and ": ".
  constexpr auto kMaxDatagram = static_cast<std::size_t>(kMaxRfc5424DatagramLength);
  constexpr auto kMaxHostname = static_cast<std::size_t>(kMaxDatagramLength);
  if (hostname_.capacity() < kMaxHostname) hostname_.reserve(kMaxHostname);
  msg_.ReserveText(kMaxDatagram + 256);
  // Reading swaps the two datagram buffers: both need the room. Taken after
  // the text's room: taken before it, the text lay a few bytes past a datagram
  // buffer modulo 4 KiB, and copying the MSG across measured 6% slower.
  if (readBuffer_.capacity() < kMaxDatagram) readBuffer_.reserve(kMaxDatagram);
  if (datagramText_.capacity() < kMaxDatagram) datagramText_.reserve(kMaxDatagram);
  if (cutOffText_.capacity() < kMaxDatagram - kMaxHostname) {
    cutOffText_.reserve(kMaxDatagram - kMaxHostname);
  }
}

void TIdSysLogMessage::ClearRfc5424Fields() {
  version_ = 0;
  timestampText_ = appName_ = procId_ = msgId_ = structuredData_ = FieldSpan();
}

TIdSysLogMessage::FieldSpan TIdSysLogMessage::SpanOf(std::string_view field) const {
  return {static_cast<std::size_t>(field.data() - datagramText_.data()), field.size()};
}

void TIdSysLogMessage::SetPri(int value) {
  if (value == pri_) return;
  if (value < 0 || value > kMaxPri) {
    throw EInvalidSyslogMessage::IncorrectPriNumber(std::to_string(value));
  }
  ApplyPri(static_cast<TIdSyslogPRI>(value));
}

void TIdSysLogMessage::SetFacility(TIdSyslogFacility value) {
  if (value == facility_) return;
  facility_ = value;
  UpdatePri();
}

void TIdSysLogMessage::SetSeverity(TIdSyslogSeverity value) {
  if (value == severity_) return;
  severity_ = value;
  UpdatePri();
}

void TIdSysLogMessage::UpdatePri() {
  // Derived anew even when the number stays, so that a value outside the
  // enumerations cannot leave Facility or Severity out of step with Pri.
  ApplyPri(static_cast<TIdSyslogPRI>(FacilityCode(facility_) * 8 + SeverityCode(severity_)));
}

void TIdSysLogMessage::ApplyPri(TIdSyslogPRI value) {
  pri_ = value;
  facility_ = FacilityFromCode(value / 8);
  severity_ = SeverityFromCode(value % 8);
}

void TIdSysLogMessage::SetHostname(const std::string& value) {
  if (value.find(' ') != std::string::npos) throw EInvalidSyslogMessage::SpaceInHostname(value);
  hostname_ = value;
}

void TIdSysLogMessage::SetDatagramText(const std::string& value) {
  datagramText_ = value;
  Parse();
}

void TIdSysLogMessage::Assign(const TPersistent& source) {
  const auto* message = dynamic_cast<const TIdSysLogMessage*>(&source);
  if (message == nullptr) RefuseAssign(source);
  SetPri(message->pri_);
  SetHostname(message->hostname_);
  msg_.Assign(message->msg_);
  messageTime_ = message->messageTime_;
}

void TIdSysLogMessage::Parse() { ParseDatagram(std::string::npos); }

void TIdSysLogMessage::ParseDatagram(std::size_t rfc3164Limit) {
  cutOffText_.clear();
  std::size_t cursor = 0;
  ParsePri(cursor);
  // Only a valid PRI moves the cursor. An RFC 5424 header sets all its fields.
  if (cursor > 0 && ParseRfc5424(cursor)) return;
  ClearRfc5424Fields();
  if (datagramText_.size() > rfc3164Limit) {
    cutOffText_.assign(datagramText_, rfc3164Limit);
    datagramText_.resize(rfc3164Limit);
  }
  ParseHeader(cursor);
  ParseMsg(cursor);
}

bool TIdSysLogMessage::ParseRfc5424(std::size_t cursor) {
  // Most datagrams are RFC 3164: they fail here, before any header is made.
  if (!IsRfc5424Version(datagramText_, cursor)) return false;
  Rfc5424Header header;
  if (!ReadRfc5424Header(datagramText_, cursor, header)) return false;
  TDateTime time = 0;
  if (!IsNil(header.timestamp) && !TryLocalDateTimeOf(header.time, time)) return false;
  version_ = 1;
  timestampText_ = SpanOf(header.timestamp);
  appName_ = SpanOf(header.appName);
  procId_ = SpanOf(header.procId);
  msgId_ = SpanOf(header.msgId);
  structuredData_ = SpanOf(header.structuredData);
  messageTime_ = IsNil(header.timestamp) ? CurrentClock().Now() : time;
  if (IsNil(header.hostname)) {
    hostname_ = senderAddress_;
  } else {
    hostname_.assign(header.hostname);
  }
  if (IsNil(header.appName)) {
    msg_.SetText(header.msg);
    return true;
  }
  // A text forwarded from RFC 3164 keeps the space that followed its tag.
  msg_.SetTaggedText(header.appName, IsNil(header.procId) ? std::string_view() : header.procId,
                     header.msg);
  return true;
}

void TIdSysLogMessage::ParsePri(std::size_t& cursor) {
  const std::size_t start = cursor;
  int value = 0;
  // A section that reads holds at most 191: applied without SetPri's checks.
  if (ReadPriSection(datagramText_, cursor, value)) {
    ApplyPri(static_cast<TIdSyslogPRI>(value));
  } else {
    // The HEADER is then sought from the start, the broken PRI section included.
    ApplyPri(kDefaultPri);
    cursor = start;
  }
}

bool TIdSysLogMessage::ParseRfc3339Header(std::size_t& cursor) {
  Rfc3339Header header;
  TDateTime time = 0;
  if (!ReadRfc3339Header(datagramText_, cursor, header) || !TryLocalDateTimeOf(header.time, time)) {
    return false;
  }
  messageTime_ = time;
  timestampText_ = SpanOf(header.timestamp);
  if (IsNil(header.hostname)) {
    hostname_ = senderAddress_;
  } else {
    hostname_.assign(header.hostname);
  }
  cursor = header.msgStart;
  return true;
}

void TIdSysLogMessage::ParseHeader(std::size_t& cursor) {
  // Such a header follows a valid PRI only, as an RFC 5424 one does. Most
  // datagrams fail before the call.
  if (cursor > 0 && MayStartRfc3339Header(datagramText_, cursor) && ParseRfc3339Header(cursor)) {
    return;
  }
  const std::string_view text = datagramText_;
  const std::string_view stamp = text.substr(std::min(cursor, text.size()), kTimestampLength);
  TDateTime time = 0;
  if (!TryDecodeTimestamp(stamp, time)) {
    messageTime_ = CurrentClock().Now();
    hostname_ = senderAddress_;
    return;
  }
  messageTime_ = time;
  cursor += kTimestampLength;
  const std::size_t space = text.find(' ', cursor);
  const std::size_t end = space == std::string_view::npos ? text.size() : space;
  hostname_.assign(text.substr(cursor, end - cursor));
  MaskNonAscii(hostname_);
  cursor = space == std::string_view::npos ? text.size() : space + 1;
}

void TIdSysLogMessage::ParseMsg(std::size_t& cursor) {
  const std::string_view text = datagramText_;
  msg_.SetText(cursor < text.size() ? text.substr(cursor) : std::string_view());
}

TDateTime TIdSysLogMessage::DecodeTimestamp(std::string_view text) const {
  TimestampFields fields;
  if (!SplitTimestamp(text, fields)) {
    std::string shown(text);
    MaskNonAscii(shown);
    throw EInvalidSyslogMessage::IncorrectTimestamp(shown);
  }
  const int year = TimestampYear(fields.month, Today());
  return EncodeDate(year, fields.month, fields.day) +
         EncodeTime(fields.hour, fields.minute, fields.second, 0);
}

bool TIdSysLogMessage::TryDecodeTimestamp(std::string_view text, TDateTime& result) const {
  TimestampFields fields;
  if (!SplitTimestamp(text, fields)) return false;
  const int year = TimestampYear(fields.month, Today());
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(year, fields.month, fields.day, date)) return false;
  if (!TryEncodeTime(fields.hour, fields.minute, fields.second, 0, time)) return false;
  result = date + time;
  return true;
}

void TIdSysLogMessage::MaskNonAscii(std::string& text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
}

void TIdSysLogMessage::SetClock(const Clock* clock) {
  parserClock.store(clock, std::memory_order_release);
}

const Clock& TIdSysLogMessage::CurrentClock() {
  const Clock* clock = parserClock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : SystemClock();
}
