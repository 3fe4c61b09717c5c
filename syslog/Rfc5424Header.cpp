#include "Rfc5424Header.h"

#include "ByteClassScan.h"

namespace {

using byte_class_scan::BytesEqualAny;
using byte_class_scan::BytesOutside;
using byte_class_scan::EachByteOutside;
using byte_class_scan::FirstStopIndex;
using byte_class_scan::WordAt;

constexpr std::size_t kMaxHostname = 255;
constexpr std::size_t kMaxAppName = 48;
constexpr std::size_t kMaxProcId = 128;
constexpr std::size_t kMaxMsgId = 32;
constexpr std::size_t kMaxSdName = 32;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Compared byte by byte: starts_with would call memcmp for three bytes.
bool StartsWithByteOrderMark(std::string_view msg) {
  return msg.size() >= kByteOrderMark.size() && msg[0] == kByteOrderMark[0] &&
         msg[1] == kByteOrderMark[1] && msg[2] == kByteOrderMark[2];
}

bool IsPrintUsAscii(char c) { return c >= 33 && c <= 126; }

bool IsSdNameChar(char c) { return IsPrintUsAscii(c) && c != '=' && c != ']' && c != '"'; }

std::uint64_t NonPrintUsAscii(std::uint64_t word) { return BytesOutside(word, 33, 126); }

std::size_t SdNameEnd(std::string_view text, std::size_t cursor) {
  const auto stops = [](std::uint64_t word) {
    return NonPrintUsAscii(word) | BytesEqualAny(word, '=', ']', '"');
  };
  return FindFirstStop(text, cursor, stops, [](char c) { return !IsSdNameChar(c); });
}

// The first '"', '\' or ']' from `cursor` on: the bytes that end or escape
// within a PARAM-VALUE.
std::size_t ParamValueStop(std::string_view text, std::size_t cursor) {
  const auto stops = [](std::uint64_t word) { return BytesEqualAny(word, '"', '\\', ']'); };
  return FindFirstStop(text, cursor, stops,
                       [](char c) { return c == '"' || c == '\\' || c == ']'; });
}

// HOSTNAME, APP-NAME, PROCID and MSGID: each 1 to its longest PRINTUSASCII
// bytes and one space. Every byte outside PRINTUSASCII must be the space that
// ends the current field; the fields are short, so one word often holds the
// ends of several, and all of them are read from it.
class PlainFieldReader {
 public:
  PlainFieldReader(std::string_view text, std::size_t start, Rfc5424Header& header)
      : text_(text),
        start_(start),
        fields_{&header.hostname, &header.appName, &header.procId, &header.msgId} {}

  // False when a field breaks the rules or the text ends within one; else the
  // index just after the space of MSGID.
  bool Read(std::size_t& cursor) {
    std::size_t index = start_;
    for (; text_.size() - index >= sizeof(std::uint64_t); index += sizeof(std::uint64_t)) {
      std::uint64_t stops = EachByteOutside(WordAt(text_.data() + index), 33, 126);
      for (; stops != 0; stops &= stops - 1) {
        if (!EndField(index + FirstStopIndex(stops))) return false;
        if (next_ == kFieldCount) return Done(cursor);
      }
    }
    for (; index < text_.size(); ++index) {
      if (IsPrintUsAscii(text_[index])) continue;
      if (!EndField(index)) return false;
      if (next_ == kFieldCount) return Done(cursor);
    }
    return false;
  }

 private:
  static constexpr std::size_t kFieldCount = 4;
  static constexpr std::size_t kMaxLengths[kFieldCount] = {kMaxHostname, kMaxAppName, kMaxProcId,
                                                           kMaxMsgId};

  bool EndField(std::size_t stop) {
    const std::size_t length = stop - start_;
    if (length < 1 || length > kMaxLengths[next_] || text_[stop] != ' ') return false;
    *fields_[next_++] = std::string_view(text_.data() + start_, length);
    start_ = stop + 1;
    return true;
  }

  bool Done(std::size_t& cursor) const {
    cursor = start_;
    return true;
  }

  std::string_view text_;
  std::size_t start_;
  std::size_t next_ = 0;
  std::string_view* const fields_[kFieldCount];
};

bool ReadSdName(std::string_view text, std::size_t& cursor) {
  const std::size_t end = SdNameEnd(text, cursor);
  const std::size_t length = end - cursor;
  cursor = end;
  return length >= 1 && length <= kMaxSdName;
}

// '"' PARAM-VALUE '"': '"', '\' and ']' appear only escaped; a backslash before
// any other character stands for itself.
bool ReadParamValue(std::string_view text, std::size_t& cursor) {
  if (cursor >= text.size() || text[cursor] != '"') return false;
  ++cursor;
  for (;;) {
    cursor = ParamValueStop(text, cursor);
    if (cursor >= text.size()) return false;
    const char c = text[cursor++];
    if (c == '"') return true;
    if (c == ']') return false;
    if (cursor < text.size()) {
      const char next = text[cursor];
      if (next == '"' || next == '\\' || next == ']') ++cursor;
    }
  }
}

constexpr std::size_t kBroken = std::string_view::npos;

// "[" SD-ID *(" " PARAM-NAME "=" PARAM-VALUE) "]" from `cursor` on: the index
// just after it, or kBroken. One loop reads the SD-ID and the parameters, so
// that the name scan is made in one place. The index is a local of its own,
// so that it stays in a register.
std::size_t SdElementEnd(std::string_view text, std::size_t cursor) {
  if (cursor >= text.size() || text[cursor] != '[') return kBroken;
  for (bool isParam = false;; isParam = true) {
    ++cursor;  // past "[" or " "
    if (!ReadSdName(text, cursor)) return kBroken;
    if (isParam) {
      if (cursor >= text.size() || text[cursor++] != '=') return kBroken;
      if (!ReadParamValue(text, cursor)) return kBroken;
    }
    if (cursor >= text.size()) return kBroken;
    if (text[cursor] == ']') return cursor + 1;
    if (text[cursor] != ' ') return kBroken;
  }
}

bool ReadStructuredData(std::string_view text, std::size_t& cursor, std::string_view& data) {
  const std::size_t start = cursor;
  if (cursor < text.size() && text[cursor] == '-') {
    ++cursor;
  } else {
    std::size_t end = start;
    do {
      end = SdElementEnd(text, end);
      if (end == kBroken) return false;
    } while (end < text.size() && text[end] == '[');
    cursor = end;
  }
  data = std::string_view(text.data() + start, cursor - start);
  return true;
}

// The TIMESTAMP field and the space after it, read in one pass: NILVALUE, or
// a time stamp that ends right before the space.
bool ReadTimestamp(std::string_view text, std::size_t& cursor, Rfc5424Header& header) {
  const std::size_t start = cursor;
  if (cursor < text.size() && text[cursor] == '-') {
    ++cursor;
  } else {
    cursor = Rfc5424TimeEnd(text, start, header.time);
    if (cursor == kNoRfc5424Time) return false;
  }
  header.timestamp = std::string_view(text.data() + start, cursor - start);
  return cursor < text.size() && text[cursor++] == ' ';
}

}  // namespace

bool ReadRfc5424Header(std::string_view text, std::size_t cursor, Rfc5424Header& header) {
  if (!IsRfc5424Version(text, cursor)) return false;
  cursor += 2;
  if (!ReadTimestamp(text, cursor, header)) return false;
  if (!PlainFieldReader(text, cursor, header).Read(cursor)) return false;
  if (!ReadStructuredData(text, cursor, header.structuredData)) return false;
  if (cursor < text.size() && text[cursor++] != ' ') return false;
  std::string_view msg = cursor < text.size() ? text.substr(cursor) : std::string_view();
  if (StartsWithByteOrderMark(msg)) msg.remove_prefix(kByteOrderMark.size());
  header.msg = msg;
  return true;
}
