#include "CsvField.h"

namespace {

bool NeedsQuotes(std::string_view field) {
  for (char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

void AppendCsvField(std::string& line, std::string_view field) {
  if (!NeedsQuotes(field)) {
    line.append(field);
    return;
  }
  line.push_back('"');
  // Copy the runs between double quotes whole; each quote is written twice.
  std::size_t begin = 0;
  for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
       quote = field.find('"', begin)) {
    line.append(field.substr(begin, quote + 1 - begin));
    line.push_back('"');
    begin = quote + 1;
  }
  line.append(field.substr(begin));
  line.push_back('"');
}
