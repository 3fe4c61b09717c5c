/*
 * Reads time stamp, space, host name and space in one forward pass, filling the header as it goes
 * and stopping at the first broken rule.
 */
#include "Rfc3339Header.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxHostname = 255;

bool IsPrintUsAscii(char c) { return c >= 33 && c <= 126; }

}  // namespace

bool ReadRfc3339Header(std::string_view text, std::size_t cursor, Rfc3339Header& header) {
  const std::size_t stampEnd = Rfc5424TimeEnd(text, cursor, header.time);
  if (stampEnd == kNoRfc5424Time || stampEnd >= text.size() || text[stampEnd] != ' ') return false;
  header.timestamp = text.substr(cursor, stampEnd - cursor);
  const std::size_t hostStart = stampEnd + 1;
  std::size_t hostEnd = hostStart;
  // One byte past the longest name is scanned, so that a 256-byte name is seen as too long.
  const std::size_t hostLimit = std::min(text.size(), hostStart + kMaxHostname + 1);
  while (hostEnd < hostLimit && IsPrintUsAscii(text[hostEnd])) ++hostEnd;
  if (hostEnd == hostStart || hostEnd - hostStart > kMaxHostname || hostEnd >= text.size() ||
      text[hostEnd] != ' ') {
    return false;
  }
  header.hostname = text.substr(hostStart, hostEnd - hostStart);
  // May equal the text's size, when the MSG is empty.
  header.msgStart = hostEnd + 1;
  return true;
}
