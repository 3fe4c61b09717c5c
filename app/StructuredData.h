#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One SD-ELEMENT of an RFC 5424 message: its SD-ID and its parameters in
// order, each value with its escapes (\" \\ \]) resolved.
struct TSdElement {
  std::string Id;
  std::vector<std::pair<std::string, std::string>> Params;
};

// The elements of a STRUCTURED-DATA field as the parser took it; none for
// an empty field or "-". What follows a part that breaks the format is left
// out, so the result is what can be read.
std::vector<TSdElement> SdElementsOf(std::string_view structuredData);
