#pragma once

#include <cstddef>
#include <string_view>

#include "Rfc5424Timestamp.h"

// The header of an RFC 5424 message after its PRI: VERSION "1", TIMESTAMP,
// HOSTNAME, APP-NAME, PROCID, MSGID and STRUCTURED-DATA, each as it stands in
// the datagram ("-" for a field left out), and the MSG after them. The views
// point into the text that was read. Safe to call from any thread.
struct Rfc5424Header {
  std::string_view timestamp;
  std::string_view hostname;
  std::string_view appName;
  std::string_view procId;
  std::string_view msgId;
  std::string_view structuredData;
  // Without the space before it and without a UTF-8 byte order mark.
  std::string_view msg;
  Rfc5424Time time;  // when `timestamp` is not "-"
};

// Whether a header field is NILVALUE.
inline bool IsNil(std::string_view field) { return field.size() == 1 && field[0] == '-'; }

// Whether VERSION "1" and its space stand at `cursor`.
inline bool IsRfc5424Version(std::string_view text, std::size_t cursor) {
  return text.size() > cursor + 1 && text[cursor] == '1' && text[cursor + 1] == ' ';
}

// Reads the header from `cursor` (just after the PRI's ">") to the end of
// `text`. False when any part breaks the format: the caller then reads the
// datagram as RFC 3164. `header` is undefined after a false result.
bool ReadRfc5424Header(std::string_view text, std::size_t cursor, Rfc5424Header& header);
