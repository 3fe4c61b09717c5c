/*
 * Checks SdElementsOf by copying what it returns into a comparable local struct and matching the
 * whole list against a table of inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StructuredData.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Element {
  std::string id;
  // A vector of pairs, so order and repeated names count in the comparison.
  Params params;
};

std::vector<Element> Read(const std::string& structuredData) {
  std::vector<Element> read;
  for (const TSdElement& element : SdElementsOf(structuredData)) {
    read.push_back({element.Id, element.Params});
  }
  return read;
}

// EXPECT_EQ on the vectors needs this, found through Element's own namespace.
bool operator==(const Element& a, const Element& b) { return a.id == b.id && a.params == b.params; }

}  // namespace

// The elements as the pane's tables show them; what breaks the format ends
// the reading, what came before stays.
TEST(StructuredDataTest, ElementsWithTheirParametersInOrder) {
  // An element cut off midway is dropped whole: [no-close a="1" leaves not even its name. The
  // escaping backslash goes before a quote, backslash or ], but stays before n.
  const struct {
    std::string text;
    std::vector<Element> elements;
  } cases[] = {
      {"-", {}},
      {"", {}},
      {"[a]", {{"a", {}}}},
      {"[id@1 x=\"1\" y=\"a b=c\"][b z=\"\"]",
       {{"id@1", {{"x", "1"}, {"y", "a b=c"}}}, {"b", {{"z", ""}}}}},
      {R"([e v="q\"uote\\back\]bracket\n"])", {{"e", {{"v", "q\"uote\\back]bracket\\n"}}}}},
      {"[ok a=\"1\"][broken a=\"open", {{"ok", {{"a", "1"}}}}},
      {"[ok][no-close a=\"1\"", {{"ok", {}}}},
      {"no element", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(c.text), c.elements);
  }
}
