#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Finds a byte string in others with ASCII letters compared without case;
// every other byte must be equal. Looks at 16 positions at once (32 where
// the processor has AVX2) for the needle's first and last byte and compares
// the rest only where both fit;
// texts shorter than that are searched by skipping ahead (Horspool).
// Immutable after construction; safe to use from any thread.
class TAsciiCaseFinder {
 public:
  explicit TAsciiCaseFinder(std::string_view needle);

  static constexpr std::size_t NotFound = std::string_view::npos;

  // True when the needle occurs in `text`; an empty needle occurs everywhere.
  bool In(std::string_view text) const { return Find(text) != NotFound; }
  // Where the needle first occurs in `text` at or after `from`, or NotFound.
  std::size_t Find(std::string_view text, std::size_t from = 0) const;
  std::size_t Length() const { return needle_.size(); }

 private:
  std::size_t FindBySkipping(std::string_view text, std::size_t from) const;
  std::size_t FindByBlocks(std::string_view text, std::size_t from) const;
  // Whether the needle stands at `at` (the text holds enough bytes).
  bool At(const unsigned char* at) const;

  std::string needle_;  // lower-cased
  std::array<std::size_t, 256> skip_{};
};
