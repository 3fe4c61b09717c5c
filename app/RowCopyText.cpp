/*
 * Builds one line in column order, decoding each text from its bytes before ClipboardCell, with
 * tabs only between cells.
 */
#include "RowCopyText.h"

#include "ClipboardText.h"
#include "SyslogListModel.h"
#include "TextFromBytes.h"

QString RowCopyText(const TSyslogListModel& rows, std::size_t listRow) {
  QString text;
  for (int column = 0; column < TSyslogListModel::ColumnCount; ++column) {
    if (column > 0) text += QChar(u'\t');
    text += ClipboardCell(TextFromBytes(rows.Text(listRow, column)));
  }
  return text + QChar(u'\n');
}
