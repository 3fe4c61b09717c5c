/*
 * Cuts byte strings and looks them up in lists, keeping no state between calls.
 */
#include "TextFunctions.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // casts.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// With remove, "a: b" split at ": " returns "a" and leaves "b". An empty delimiter is found at 0,
// so the result is empty and the text stays whole.
std::string SplitAtDelimiter(std::string& text, std::string_view delimiter, bool remove) {
  const std::size_t found = text.find(delimiter);
  if (found == std::string::npos) {
    std::string whole = text;
    if (remove) text.clear();
    return whole;
  }
  std::string before = text.substr(0, found);
  if (remove) text.erase(0, found + delimiter.size());
  return before;
}

// The result points into the caller's bytes and must not outlive them.
std::string_view LeadingAlphanumerics(std::string_view text) {
  const auto end = std::find_if_not(text.begin(), text.end(), IsAsciiAlphanumeric);
  return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

int IndexOfText(std::string_view text, std::span<const std::string_view> items,
                bool caseSensitive) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool equal = caseSensitive ? text == items[i] : SameTextIgnoringCase(text, items[i]);
    if (equal) return static_cast<int>(i);
  }
  return -1;
}
