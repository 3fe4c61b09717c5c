#include "TextFromBytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the undefined ones keep their C1 code point.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString FromCp1252(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The rest of the code page equals Latin-1.
    *out++ = QChar(byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80u] : char16_t{byte});
  }
  return text;
}

constexpr std::size_t kNotUtf8 = std::string_view::npos;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of a character that starts with `lead`, or 0 for no lead byte.
std::size_t LengthOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `second` may follow `lead`: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool SecondFits(unsigned char lead, unsigned char second) {
  if (!IsContinuation(second)) return false;
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second < 0xA0;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second < 0x90;
  return true;
}

// Whether the `count` bytes at `p` (a non-ASCII byte first) may begin a
// well-formed character.
bool BeginsCharacter(const unsigned char* p, std::size_t count) {
  if (count >= 2 && !SecondFits(p[0], p[1])) return false;
  for (std::size_t i = 2; i < count; ++i) {
    if (!IsContinuation(p[i])) return false;
  }
  return true;
}

// Length of the well-formed UTF-8 sequence that starts at `p` (a non-ASCII lead
// byte), or 0: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2])) return 0;
    if (lead == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (lead == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
      return 0;
    }
    if (lead == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (lead == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Whether the `left` last bytes at `p` are a character cut short by the end
// of the text, and the text shows itself to be UTF-8: by a whole character
// before (`seenOther`) or by a continuation byte of this one. A lone lead
// byte at the end of plain text is as likely a Windows-1252 letter.
bool IsCutShort(const unsigned char* p, std::size_t left, bool seenOther) {
  return left < LengthOf(p[0]) && BeginsCharacter(p, left) && (seenOther || left >= 2);
}

// Where the UTF-8 of `bytes` ends when their valid part ends at `end`: there,
// if the rest is a character cut short, else kNotUtf8. Kept out of the
// checking loop, which most texts pass whole.
[[gnu::noinline]] std::size_t LengthBeforeCut(std::string_view bytes, std::size_t end) {
  // Any byte above ASCII before `end` belongs to a whole character.
  const bool seenOther =
      std::any_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + end;
  return IsCutShort(p, bytes.size() - end, seenOther) ? end : kNotUtf8;
}

// The length of `bytes` that reads as UTF-8: all of them, or all but a last
// character cut short (see IsCutShort); kNotUtf8 when they are no UTF-8.
std::size_t WholeUtf8Length(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // Received texts are mostly ASCII: skip it eight bytes at a time.
    std::uint64_t word = 0;
    if (left >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0)) {
      p += 8;
      left -= 8;
      continue;
    }
    std::size_t length = 1;
    if (*p >= 0x80) {
      length = SequenceLength(p, left);
      if (length == 0) return LengthBeforeCut(bytes, bytes.size() - left);
    }
    p += length;
    left -= length;
  }
  return bytes.size();
}

}  // namespace

QString TextFromBytes(std::string_view bytes) {
  const std::size_t whole = WholeUtf8Length(bytes);
  if (whole == kNotUtf8) return FromCp1252(bytes);
  QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(whole));
  // A long text may be cut within its last character.
  if (whole < bytes.size()) text += QChar(QChar::ReplacementCharacter);
  return text;
}
