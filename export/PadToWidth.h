#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` followed by as many spaces as make it `width` bytes long; a text of
// `width` bytes or more comes back whole, never cut.
std::string PadToWidth(std::string_view text, std::size_t width);

// Appends PadToWidth(text, width) to `out` without a temporary string.
void AppendPadded(std::string& out, std::string_view text, std::size_t width);

// Pads what `out` holds from `start` on to `width` bytes, as PadToWidth does:
// for a field already appended in the form it is written in.
void PadFrom(std::string& out, std::size_t start, std::size_t width);
