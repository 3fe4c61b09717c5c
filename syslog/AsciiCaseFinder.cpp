/*
 * Searches by two vector loops and a Horspool skip loop, which all give the same result. The
 * constructor lower-cases the needle and fills the skip table; Find then checks the bounds,
 * answers the empty needle and picks the widest loop whose first block fits the remaining text.
 * The vector loops filter positions by the needle's first and last byte and confirm candidates
 * through NeedleAt. The loops rely on Find's checks, since they read the needle's last byte and
 * work with its length without testing for an empty one.
 */
#include "AsciiCaseFinder.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ASCII_CASE_FINDER_AVX2 1
#endif

namespace {

constexpr unsigned char Lower(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

constexpr bool IsLetter(unsigned char lower) { return lower >= 'a' && lower <= 'z'; }

// Whether the lower-cased `needle` stands at `at`, which holds enough bytes.
bool NeedleAt(const unsigned char* at, std::string_view needle) {
  for (std::size_t i = 0; i < needle.size(); ++i) {
    // Compared as unsigned char: where char is signed, a needle byte of 0xE9 would be -23 and
    // never equal the text's 233.
    if (Lower(at[i]) != static_cast<unsigned char>(needle[i])) return false;
  }
  return true;
}

#ifdef ASCII_CASE_FINDER_AVX2
// Where the lower-cased `needle` first stands in `text` at or after `from`,
// looking at 32 positions at once; `text` holds at least 32 positions for it.
__attribute__((target("avx2"))) std::size_t FindBy32(std::string_view needle, std::string_view text,
                                                     std::size_t from) {
  const std::size_t length = needle.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto first = static_cast<unsigned char>(needle.front());
  const auto last = static_cast<unsigned char>(needle.back());
  // Only a letter may be folded. For 'k' (0x6B), a 'K' (0x4B) gains bit 5 and matches; for '['
  // (0x5B), folding would turn the text's own '[' into 0x7B and lose the match.
  const __m256i firstFold = _mm256_set1_epi8(static_cast<char>(IsLetter(first) ? 0x20 : 0));
  const __m256i lastFold = _mm256_set1_epi8(static_cast<char>(IsLetter(last) ? 0x20 : 0));
  const __m256i firstWanted = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i lastWanted = _mm256_set1_epi8(static_cast<char>(last));
  // One past the last position where the needle fits: 40 bytes of text and a needle of 5 give 36,
  // so positions 0 to 35.
  const std::size_t starts = text.size() - length + 1;
  std::size_t at = from;
  // This bound also keeps the tail load inside the text: its last byte, at + length + 30, is at
  // most text.size() - 1.
  for (; at + 32 <= starts; at += 32) {
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i tails =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + length - 1));
    const __m256i both =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(heads, firstFold), firstWanted),
                         _mm256_cmpeq_epi8(_mm256_or_si256(tails, lastFold), lastWanted));
    // Bit i stands for position at + i. Taking the lowest set bit first makes the first occurrence
    // the one returned.
    auto candidates = static_cast<unsigned>(_mm256_movemask_epi8(both));
    while (candidates != 0) {
      const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
      if (NeedleAt(bytes + at + offset, needle)) return at + offset;
      candidates &= candidates - 1;
    }
  }
  // Fewer than 32 positions are left here, too few for another block.
  for (; at < starts; ++at) {
    if (NeedleAt(bytes + at, needle)) return at;
  }
  return TAsciiCaseFinder::NotFound;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

TAsciiCaseFinder::TAsciiCaseFinder(std::string_view needle) : needle_(needle) {
  for (char& c : needle_) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  // A byte that the needle lacks lets the window move wholly past it.
  skip_.fill(needle_.size());
  // The last byte is left out: a window ending in it must still move on.
  for (std::size_t i = 0; i + 1 < needle_.size(); ++i) {
    const auto byte = static_cast<unsigned char>(needle_[i]);
    const std::size_t distance = needle_.size() - 1 - i;
    // Later indexes overwrite earlier ones, so the rightmost occurrence gives the distance: "abab"
    // ends with 1 for 'a' and 2 for 'b'.
    skip_[byte] = distance;
    // The search looks up the text's byte as it stands, so the capital needs the same entry.
    if (IsLetter(byte)) skip_[byte - ('a' - 'A')] = distance;
  }
}

std::size_t TAsciiCaseFinder::Find(std::string_view text, std::size_t from) const {
  // `from` is tested first because the unsigned subtraction would wrap for a start beyond the end.
  if (from > text.size() || text.size() - from < needle_.size()) return NotFound;
  if (needle_.empty()) return from;
#ifdef ASCII_CASE_FINDER_AVX2
  // A needle of length n has a full block of 32 start positions only when n + 31 bytes remain.
  if (kHasAvx2 && text.size() - from >= needle_.size() + 31) return FindBy32(needle_, text, from);
#endif
#ifdef __SSE2__
  if (text.size() - from >= needle_.size() + 15) return FindByBlocks(text, from);
#endif
  return FindBySkipping(text, from);
}

bool TAsciiCaseFinder::At(const unsigned char* at) const { return NeedleAt(at, needle_); }

std::size_t TAsciiCaseFinder::FindBySkipping(std::string_view text, std::size_t from) const {
  const std::size_t length = needle_.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto last = static_cast<unsigned char>(needle_.back());
  for (std::size_t at = from; at + length <= text.size();) {
    const unsigned char end = bytes[at + length - 1];
    if (Lower(end) == last && At(bytes + at)) return at;
    // Each entry is at least 1, so the loop always advances.
    at += skip_[end];
  }
  return NotFound;
}

#ifdef __SSE2__
std::size_t TAsciiCaseFinder::FindByBlocks(std::string_view text, std::size_t from) const {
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
  std::size_t at = from;
  for (; at + 16 <= starts; at += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i tails =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstFold), firstWanted),
                                       _mm_cmpeq_epi8(_mm_or_si128(tails, lastFold), lastWanted));
    auto candidates = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (candidates != 0) {
      const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
      if (At(bytes + at + offset)) return at + offset;
      // Clears the lowest set bit, here a refuted candidate: 0b10100 becomes 0b10000.
      candidates &= candidates - 1;
    }
  }
  for (; at < starts; ++at) {
    if (At(bytes + at)) return at;
  }
  return NotFound;
}
#else
// Without SSE2 the result is the same, found by skipping ahead.
std::size_t TAsciiCaseFinder::FindByBlocks(std::string_view text, std::size_t from) const {
  return FindBySkipping(text, from);
}
#endif
