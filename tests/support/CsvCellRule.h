#pragma once

#include <string>
#include <string_view>

// What a CSV cell reads back as for `text`: a text that a spreadsheet would
// take for a formula (its first byte "=", "+", "-", "@", a tab or a carriage
// return) is written with a leading apostrophe; any other text as it is.
inline std::string CsvCellOf(std::string_view text) {
  const bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' ||
                                         text[0] == '@' || text[0] == '\t' || text[0] == '\r');
  return (formula ? "'" : "") + std::string(text);
}
