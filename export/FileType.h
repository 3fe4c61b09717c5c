#pragma once

#include <string_view>

// The two ways of writing the list.
enum class TListFormat { Csv, FixedWidth };

// The file types of the save dialog, counted from 1: 1 "CSV-Datei",
// 2 "Text-Datei", 3 "Alle Dateien". Any other index is treated like 3.
// The format follows the file type alone, never the extension of the name.
TListFormat ListFormatOfFileType(int fileType);
// The extension added to a name that has none: ".csv" for 1, ".txt" otherwise.
std::string_view ExtensionOfFileType(int fileType);
