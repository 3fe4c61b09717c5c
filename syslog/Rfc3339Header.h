#pragma once

#include <cstddef>
#include <string_view>

#include "Rfc5424Timestamp.h"

// The header that some senders put after the PRI in place of the RFC 3164
// one: an RFC 3339 time stamp as RFC 5424 writes it, a space, the HOSTNAME
// (1 to 255 bytes of PRINTUSASCII) and a space, without VERSION. What follows
// is an RFC 3164 MSG. The views point into the text that was read. Safe to
// call from any thread.
struct Rfc3339Header {
  std::string_view timestamp;
  std::string_view hostname;  // "-" as in RFC 5424: none given
  std::size_t msgStart = 0;   // the index of the MSG's first byte
  Rfc5424Time time;
};

// Whether such a header may stand at `cursor`: a time stamp starts with the
// digits of its year, an RFC 3164 one with the letters of its month.
inline bool MayStartRfc3339Header(std::string_view text, std::size_t cursor) {
  return cursor < text.size() && text[cursor] >= '0' && text[cursor] <= '9';
}

// Reads the header from `cursor` (just after the PRI's ">"). False when any
// part breaks its rules; `header` is undefined then.
bool ReadRfc3339Header(std::string_view text, std::size_t cursor, Rfc3339Header& header);
