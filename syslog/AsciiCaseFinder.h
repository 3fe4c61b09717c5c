#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Finds a byte string in others with ASCII letters compared without case;
// every other byte must be equal. Skips ahead by the last byte of the window
// (Horspool), so a search reads far fewer bytes than the text holds.
// Immutable after construction; safe to use from any thread.
class TAsciiCaseFinder {
 public:
  explicit TAsciiCaseFinder(std::string_view needle);

  // True when the needle occurs in `text`; an empty needle occurs everywhere.
  bool In(std::string_view text) const;

 private:
  std::string needle_;  // lower-cased
  std::array<std::size_t, 256> skip_{};
};
