/*
 * Serves the list writers straight from the live model and keeps no copy.
 */
#include "ListModelSource.h"

#include "SyslogListModel.h"

std::vector<std::string> TListModelSource::Captions() const {
  return {TSyslogListModel::Captions.begin(), TSyslogListModel::Captions.end()};
}

std::size_t TListModelSource::RowCount() const { return model_.RowCount(); }

void TListModelSource::RowFields(std::size_t row, std::vector<std::string>& fields) const {
  // Resizing and assigning in place lets a caller's reused vector keep its strings' storage.
  fields.resize(TSyslogListModel::ColumnCount);
  for (int column = 0; column < TSyslogListModel::ColumnCount; ++column) {
    fields[static_cast<std::size_t>(column)].assign(model_.Text(row, column));
  }
}
