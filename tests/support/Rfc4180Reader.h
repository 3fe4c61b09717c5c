#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using CsvRecord = std::vector<std::string>;

// A strict RFC 4180 reader for checking what the CSV writer wrote: records end
// in CR LF (the last one may end without), fields are separated by ",", a
// field in double quotes may hold anything with its double quotes doubled,
// and a field without quotes holds no double quote, CR or LF. Empty when
// `text` breaks a rule; an empty text has no records.
std::optional<std::vector<CsvRecord>> ReadRfc4180(std::string_view text);
