#include "Rfc5424Header.h"

namespace {

constexpr std::size_t kMaxHostname = 255;
constexpr std::size_t kMaxAppName = 48;
constexpr std::size_t kMaxProcId = 128;
constexpr std::size_t kMaxMsgId = 32;
constexpr std::size_t kMaxSdName = 32;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsPrintUsAscii(char c) { return c >= 33 && c <= 126; }

bool IsSdNameChar(char c) { return IsPrintUsAscii(c) && c != '=' && c != ']' && c != '"'; }

// The characters at `cursor` for which `accept` holds, 1 to `maxLength` of
// them; the cursor moves past them.
template <typename Accept>
bool ReadToken(std::string_view text, std::size_t& cursor, std::size_t maxLength, Accept accept,
               std::string_view& token) {
  const std::size_t start = cursor;
  while (cursor < text.size() && accept(text[cursor])) ++cursor;
  const std::size_t length = cursor - start;
  token = text.substr(start, length);
  return length >= 1 && length <= maxLength;
}

// A header field and the space after it.
bool ReadField(std::string_view text, std::size_t& cursor, std::size_t maxLength,
               std::string_view& field) {
  if (!ReadToken(text, cursor, maxLength, IsPrintUsAscii, field)) return false;
  return cursor < text.size() && text[cursor++] == ' ';
}

bool ReadSdName(std::string_view text, std::size_t& cursor) {
  std::string_view name;
  return ReadToken(text, cursor, kMaxSdName, IsSdNameChar, name);
}

// '"' PARAM-VALUE '"': '"', '\' and ']' appear only escaped; a backslash before
// any other character stands for itself.
bool ReadParamValue(std::string_view text, std::size_t& cursor) {
  if (cursor >= text.size() || text[cursor] != '"') return false;
  for (++cursor; cursor < text.size(); ++cursor) {
    const char c = text[cursor];
    if (c == '"') {
      ++cursor;
      return true;
    }
    if (c == ']') return false;
    if (c == '\\' && cursor + 1 < text.size()) {
      const char next = text[cursor + 1];
      if (next == '"' || next == '\\' || next == ']') ++cursor;
    }
  }
  return false;
}

// "[" SD-ID *(" " PARAM-NAME "=" PARAM-VALUE) "]"
bool ReadSdElement(std::string_view text, std::size_t& cursor) {
  if (cursor >= text.size() || text[cursor] != '[') return false;
  ++cursor;
  if (!ReadSdName(text, cursor)) return false;
  while (cursor < text.size() && text[cursor] == ' ') {
    ++cursor;
    if (!ReadSdName(text, cursor)) return false;
    if (cursor >= text.size() || text[cursor++] != '=') return false;
    if (!ReadParamValue(text, cursor)) return false;
  }
  if (cursor >= text.size() || text[cursor] != ']') return false;
  ++cursor;
  return true;
}

bool ReadStructuredData(std::string_view text, std::size_t& cursor, std::string_view& data) {
  const std::size_t start = cursor;
  if (cursor < text.size() && text[cursor] == '-') {
    ++cursor;
  } else {
    if (!ReadSdElement(text, cursor)) return false;
    while (cursor < text.size() && text[cursor] == '[') {
      if (!ReadSdElement(text, cursor)) return false;
    }
  }
  data = text.substr(start, cursor - start);
  return true;
}

bool ReadTimestamp(std::string_view text, std::size_t& cursor, Rfc5424Header& header) {
  // The longest stamp, "YYYY-MM-DDThh:mm:ss.ffffff+hh:mm", is 32 bytes; a
  // longer field fails in ReadRfc5424Time.
  if (!ReadField(text, cursor, text.size(), header.timestamp)) return false;
  return header.timestamp == kNilValue || ReadRfc5424Time(header.timestamp, header.time);
}

}  // namespace

bool ReadRfc5424Header(std::string_view text, std::size_t cursor, Rfc5424Header& header) {
  if (!IsRfc5424Version(text, cursor)) return false;
  cursor += 2;
  if (!ReadTimestamp(text, cursor, header) ||
      !ReadField(text, cursor, kMaxHostname, header.hostname) ||
      !ReadField(text, cursor, kMaxAppName, header.appName) ||
      !ReadField(text, cursor, kMaxProcId, header.procId) ||
      !ReadField(text, cursor, kMaxMsgId, header.msgId) ||
      !ReadStructuredData(text, cursor, header.structuredData)) {
    return false;
  }
  if (cursor < text.size() && text[cursor++] != ' ') return false;
  std::string_view msg = cursor < text.size() ? text.substr(cursor) : std::string_view();
  if (msg.starts_with(kByteOrderMark)) msg.remove_prefix(kByteOrderMark.size());
  header.msg = msg;
  return true;
}
