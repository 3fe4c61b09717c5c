/*
 * Reads rows through a short-lived TListModelSource over the whole list, after the filter model
 * has translated the shown row into a list row.
 */
#include "FilteredListSource.h"

#include "ListModelSource.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"

std::vector<std::string> TFilteredListSource::Captions() const {
  return TListModelSource(*model_.Rows()).Captions();
}

std::size_t TFilteredListSource::RowCount() const { return model_.ShownCount(); }

void TFilteredListSource::RowFields(std::size_t row, std::vector<std::string>& fields) const {
  TListModelSource(*model_.Rows()).RowFields(model_.ListRow(row), fields);
}
