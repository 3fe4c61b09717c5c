/*
 * Both appending and returning variants rely on PadFrom, which counts bytes, not characters.
 */
#include "PadToWidth.h"

std::string PadToWidth(std::string_view text, std::size_t width) {
  std::string padded;
  AppendPadded(padded, text, width);
  return padded;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  const std::size_t start = out.size();
  out.append(text);
  PadFrom(out, start, width);
}

void PadFrom(std::string& out, std::size_t start, std::size_t width) {
  const std::size_t written = out.size() - start;
  // The comparison keeps the unsigned subtraction from wrapping when the text is already wider.
  if (written < width) out.append(width - written, ' ');
}
