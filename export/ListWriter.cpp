/*
 * Builds each line in memory and passes it to the file writer, captions first. One string and one
 * field vector serve all rows, so their storage is reused.
 */
#include "ListWriter.h"

#include <string>
#include <vector>

#include "CsvField.h"
#include "PadToWidth.h"
#include "VisibleText.h"

void MakeListLine(std::string& line, const std::vector<std::string>& fields, TListFormat format) {
  line.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (format == TListFormat::Csv) {
      if (i > 0) line.push_back(',');
      AppendCsvField(line, fields[i]);
    } else {
      // Padding is measured from here on the visible form: a lone line feed becomes the four bytes
      // \x0A and gets 36 spaces.
      const std::size_t start = line.size();
      AppendVisibleText(line, fields[i]);
      PadFrom(line, start, kFixedFieldWidth);
    }
  }
  line.append("\r\n");
}

void WriteList(const TListSource& source, TListFormat format, TTextFileWriter& file,
               const std::function<void(std::size_t rowsWritten)>& progress) {
  std::string line;
  MakeListLine(line, source.Captions(), format);
  file.Write(line);
  std::vector<std::string> fields;
  const std::size_t rows = source.RowCount();
  for (std::size_t row = 0; row < rows; ++row) {
    source.RowFields(row, fields);
    MakeListLine(line, fields, format);
    file.Write(line);
    if (progress && (row + 1) % ListProgressRows == 0) progress(row + 1);
  }
  // After 8192 rows this repeats the last report; for an empty list it is the only one.
  if (progress) progress(rows);
}
