/*
 * Quoting is decided on the raw field, then everything is appended straight to the caller's line,
 * without a temporary string.
 */
#include "CsvField.h"

namespace {

bool NeedsQuotes(std::string_view field) {
  for (char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// Appends `field` with each double quote written twice.
void AppendQuotesDoubled(std::string& line, std::string_view field) {
  std::size_t begin = 0;
  for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
       quote = field.find('"', begin)) {
    // The piece copied ends with the quote itself, so one more completes the pair.
    line.append(field.substr(begin, quote + 1 - begin));
    line.push_back('"');
    begin = quote + 1;
  }
  line.append(field.substr(begin));
}

}  // namespace

bool StartsLikeAFormula(std::string_view field) {
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  return !field.empty() && kFormulaStarts.find(field.front()) != std::string_view::npos;
}

void AppendCsvField(std::string& line, std::string_view field) {
  const bool quoted = NeedsQuotes(field);
  if (quoted) line.push_back('"');
  // Placed after the opening quote, so the apostrophe is part of the cell's content: =1,2 is
  // written as "'=1,2".
  if (StartsLikeAFormula(field)) line.push_back('\'');
  if (quoted) {
    AppendQuotesDoubled(line, field);
    line.push_back('"');
  } else {
    line.append(field);
  }
}
