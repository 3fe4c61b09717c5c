#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "FileType.h"
#include "ListSource.h"
#include "TextFileWriter.h"

// The width every field is padded to in the fixed-width format.
inline constexpr std::size_t kFixedFieldWidth = 40;

// Writes the header line of the captions, then one line per row of `source`
// in row order, each ending in CR LF, to the open `file`:
// - Csv: fields joined by ",", quoted only where AppendCsvField says;
// - FixedWidth: every field in its visible form (AppendVisibleText), padded
//   to kFixedFieldWidth bytes of that form, never cut, no separator.
// Failures of the file are left in `file` for its Close to report. Raises
// only what memory allocation raises, and what `progress` raises.
// `progress`, when given, is called every ListProgressRows rows and at the
// end with the rows written so far.
inline constexpr std::size_t ListProgressRows = 4096;
void WriteList(const TListSource& source, TListFormat format, TTextFileWriter& file,
               const std::function<void(std::size_t rowsWritten)>& progress = {});

// Replaces `line` with the line WriteList writes for `fields`, CR LF included.
void MakeListLine(std::string& line, const std::vector<std::string>& fields, TListFormat format);
