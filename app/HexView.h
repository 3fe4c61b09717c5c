#pragma once

#include <QString>
#include <string_view>

// `bytes` as lines of a hex view: the offset in eight hex digits, then 16
// bytes in hex (a wider gap after the eighth), then the same bytes as
// characters, printable ASCII as itself and any other byte as ".". Lines end
// in "\n"; no bytes give an empty text.
QString HexView(std::string_view bytes);
