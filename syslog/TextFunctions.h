#pragma once

#include <span>
#include <string>
#include <string_view>

// Byte-string helpers of the syslog classes. Safe to call from any thread.

// Finds the first `delimiter` in `text` (exact bytes). Gives the part before it;
// with `remove`, leaves the part after it in `text`. When there is none, gives
// the whole text and, with `remove`, empties `text`.
std::string SplitAtDelimiter(std::string& text, std::string_view delimiter, bool remove);

// The leading run of ASCII letters and digits.
std::string_view LeadingAlphanumerics(std::string_view text);

// Index of the first item equal to `text`, or -1. Without `caseSensitive` the
// bytes are compared case-insensitively by the C library's current locale.
int IndexOfText(std::string_view text, std::span<const std::string_view> items, bool caseSensitive);
