#include "VisibleText.h"

#include <cstdint>
#include <cstring>

namespace {

unsigned char ByteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool IsPlain(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '\\'; }

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Non-zero when a byte of `word` is 0. It never misses one; a byte above a 0
// may be taken for one as well, which only sends the word the slow way.
constexpr std::uint64_t HasZeroByte(std::uint64_t word) {
  return (word - kOnes) & ~word & kHighBits;
}

// The length of the run of plain bytes at the start of `text`, eight at a
// time: received texts are mostly printable ASCII.
std::size_t PlainRun(std::string_view text) {
  std::size_t at = 0;
  for (std::uint64_t word = 0; text.size() - at >= 8; at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    const std::uint64_t special = (word & kHighBits) | ((word - 0x20 * kOnes) & ~word & kHighBits) |
                                  HasZeroByte(word ^ (0x7F * kOnes)) |
                                  HasZeroByte(word ^ ('\\' * kOnes));
    if (special != 0) break;
  }
  while (at < text.size() && IsPlain(ByteAt(text, at))) ++at;
  return at;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 character that starts at `at` (a byte of
// 0x80 or more), or 0: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const unsigned char lead = ByteAt(text, at);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4 || text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(ByteAt(text, at + i))) return 0;
  }
  const unsigned char second = ByteAt(text, at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90)) return 0;  // overlong
  if (lead == 0xED && second >= 0xA0) return 0;                                      // surrogate
  if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
  return length;
}

bool IsUndefinedInCp1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
  out.append(escaped, sizeof escaped);
}

// Appends the byte on its own at `at`, which starts no UTF-8 character.
void AppendSingleByte(std::string& out, std::string_view text, std::size_t at) {
  const unsigned char byte = ByteAt(text, at);
  const bool endingC2 = byte == 0xC2 && at + 1 == text.size();
  if (byte < 0x20 || byte == 0x7F || IsUndefinedInCp1252(byte) || endingC2) {
    AppendEscaped(out, byte);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

// Appends what starts at `at`, which is not a plain byte; gives its length.
std::size_t AppendSpecial(std::string& out, std::string_view text, std::size_t at) {
  const unsigned char byte = ByteAt(text, at);
  if (byte == '\\') {
    out.append("\\\\");
    return 1;
  }
  const std::size_t length = byte >= 0x80 ? CharacterLength(text, at) : 0;
  if (length == 0) {
    AppendSingleByte(out, text, at);
    return 1;
  }
  if (byte == 0xC2 && ByteAt(text, at + 1) <= 0x9F) {
    AppendEscaped(out, byte);
    AppendEscaped(out, ByteAt(text, at + 1));
  } else {
    out.append(text.substr(at, length));
  }
  return length;
}

}  // namespace

void AppendVisibleText(std::string& out, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = at + PlainRun(text.substr(at));
    out.append(text.substr(at, end - at));
    if (end == text.size()) break;
    at = end + AppendSpecial(out, text, end);
  }
}
