/*
 * Maps a file type to format and extension; both single out 1.
 */
#include "FileType.h"

TListFormat ListFormatOfFileType(int fileType) {
  return fileType == 1 ? TListFormat::Csv : TListFormat::FixedWidth;
}

std::string_view ExtensionOfFileType(int fileType) { return fileType == 1 ? ".csv" : ".txt"; }
