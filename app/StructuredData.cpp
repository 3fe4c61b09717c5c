#include "StructuredData.h"

namespace {

// A name runs to the next "=", " " or "]".
std::string_view NameAt(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find_first_of("= ]", at);
  const std::size_t stop = end == std::string_view::npos ? text.size() : end;
  const std::string_view name = text.substr(at, stop - at);
  at = stop;
  return name;
}

// A quoted value from the opening quote at `at`; false when it does not close.
bool ValueAt(std::string_view text, std::size_t& at, std::string& value) {
  if (at >= text.size() || text[at] != '"') return false;
  value.clear();
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      at = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == ']')) {
      value.push_back(text[++i]);
    } else {
      value.push_back(c);
    }
  }
  return false;
}

// One element from its "[" at `at`; false when it breaks the format.
bool ElementAt(std::string_view text, std::size_t& at, TSdElement& element) {
  if (at >= text.size() || text[at] != '[') return false;
  ++at;
  element.Id = NameAt(text, at);
  while (at < text.size() && text[at] == ' ') {
    ++at;
    std::string name(NameAt(text, at));
    if (at >= text.size() || text[at] != '=') return false;
    ++at;
    std::string value;
    if (!ValueAt(text, at, value)) return false;
    element.Params.emplace_back(std::move(name), std::move(value));
  }
  if (at >= text.size() || text[at] != ']') return false;
  ++at;
  return true;
}

}  // namespace

std::vector<TSdElement> SdElementsOf(std::string_view structuredData) {
  std::vector<TSdElement> elements;
  std::size_t at = 0;
  while (at < structuredData.size()) {
    TSdElement element;
    if (!ElementAt(structuredData, at, element)) break;
    elements.push_back(std::move(element));
  }
  return elements;
}
