#include "AsciiCaseFinder.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char Lower(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

constexpr bool IsLetter(unsigned char lower) { return lower >= 'a' && lower <= 'z'; }

}  // namespace

TAsciiCaseFinder::TAsciiCaseFinder(std::string_view needle) : needle_(needle) {
  for (char& c : needle_) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  skip_.fill(needle_.size());
  // The last byte is left out: a window ending in it must still move on.
  for (std::size_t i = 0; i + 1 < needle_.size(); ++i) {
    const auto byte = static_cast<unsigned char>(needle_[i]);
    const std::size_t distance = needle_.size() - 1 - i;
    skip_[byte] = distance;
    if (IsLetter(byte)) skip_[byte - ('a' - 'A')] = distance;
  }
}

bool TAsciiCaseFinder::In(std::string_view text) const {
  if (needle_.empty()) return true;
  if (text.size() < needle_.size()) return false;
#ifdef __SSE2__
  if (text.size() >= needle_.size() + 15) return InByBlocks(text);
#endif
  return InBySkipping(text);
}

bool TAsciiCaseFinder::At(const unsigned char* at) const {
  const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
  for (std::size_t i = 0; i < needle_.size(); ++i) {
    if (Lower(at[i]) != needle[i]) return false;
  }
  return true;
}

bool TAsciiCaseFinder::InBySkipping(std::string_view text) const {
  const std::size_t length = needle_.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto last = static_cast<unsigned char>(needle_.back());
  for (std::size_t at = 0; at + length <= text.size();) {
    const unsigned char end = bytes[at + length - 1];
    if (Lower(end) == last && At(bytes + at)) return true;
    at += skip_[end];
  }
  return false;
}

#ifdef __SSE2__
bool TAsciiCaseFinder::InByBlocks(std::string_view text) const {
  const std::size_t length = needle_.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto first = static_cast<unsigned char>(needle_.front());
  const auto last = static_cast<unsigned char>(needle_.back());
  // Setting bit 5 lowers a capital letter; for other bytes it may make false
  // candidates, which the full comparison drops.
  const __m128i firstFold = _mm_set1_epi8(static_cast<char>(IsLetter(first) ? 0x20 : 0));
  const __m128i lastFold = _mm_set1_epi8(static_cast<char>(IsLetter(last) ? 0x20 : 0));
  const __m128i firstWanted = _mm_set1_epi8(static_cast<char>(first));
  const __m128i lastWanted = _mm_set1_epi8(static_cast<char>(last));
  const std::size_t starts = text.size() - length + 1;
  std::size_t at = 0;
  for (; at + 16 <= starts; at += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i tails =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstFold), firstWanted),
                                       _mm_cmpeq_epi8(_mm_or_si128(tails, lastFold), lastWanted));
    auto candidates = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (candidates != 0) {
      const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
      if (At(bytes + at + offset)) return true;
      candidates &= candidates - 1;
    }
  }
  for (; at < starts; ++at) {
    if (At(bytes + at)) return true;
  }
  return false;
}
#else
bool TAsciiCaseFinder::InByBlocks(std::string_view text) const { return InBySkipping(text); }
#endif
