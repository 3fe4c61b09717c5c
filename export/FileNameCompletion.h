#pragma once

#include <string>
#include <string_view>

// A name has an extension when, of the characters ".", "/", "\" and ":" that
// occur in it, the last one is a ".". So a dot in a folder name does not
// count, and a name that ends in a dot has an (empty) extension. "/" is the
// path separator here; "\" and ":" are kept as separators as well, so a name
// behaves the same whichever of them it uses.
bool HasExtension(std::string_view fileName);

// `fileName` unchanged when it has an extension, else with the extension of
// `fileType` (see FileType.h) appended. Works on bytes; UTF-8 names pass whole.
std::string CompleteFileName(std::string_view fileName, int fileType);
