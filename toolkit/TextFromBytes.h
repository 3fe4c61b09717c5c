#pragma once

#include <QString>
#include <string_view>

// The on-screen text of a byte string: the bytes read as UTF-8 when they are
// wholly valid UTF-8, otherwise as Windows-1252 (every byte one character; the
// five bytes that code page leaves undefined stand for U+0081, U+008D, U+008F,
// U+0090 and U+009D). A text cut within its last character still counts as
// UTF-8, with U+FFFD for that character, when it shows itself to be UTF-8: by
// another character, or by a continuation byte of the cut one. Zero bytes are
// kept. Thread-safe; allocates only the result.
QString TextFromBytes(std::string_view bytes);
