/*
 * Builds the hex view as plain ASCII in a std::string and converts it to a QString once at the
 * end.
 */
#include "HexView.h"

#include <string>

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr char kDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, std::size_t value, int digits) {
  // Highest digit first: eight digits start at shift 28, so offset 496 gives "000001f0".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

char Shown(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}

}  // namespace

QString HexView(std::string_view bytes) {
  std::string out;
  // A full line takes 79 characters, so 80 for each line avoids growing the string.
  out.reserve((bytes.size() / kBytesPerLine + 1) * 80);
  for (std::size_t line = 0; line < bytes.size(); line += kBytesPerLine) {
    const std::string_view chunk = bytes.substr(line, kBytesPerLine);
    AppendHex(out, line, 8);
    out.append("  ");
    for (std::size_t i = 0; i < kBytesPerLine; ++i) {
      if (i == kBytesPerLine / 2) out.push_back(' ');
      if (i < chunk.size()) {
        AppendHex(out, static_cast<unsigned char>(chunk[i]), 2);
        out.push_back(' ');
      } else {
        // Pads a short last line, so that its character column stays aligned.
        out.append("   ");
      }
    }
    out.append(" |");
    for (const char byte : chunk) out.push_back(Shown(static_cast<unsigned char>(byte)));
    out.append("|\n");
  }
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}
