/*
 * Copies one row into strings the caller can reuse; a row out of range throws std::out_of_range.
 */
#include "ListTable.h"

void TListTable::RowFields(std::size_t row, std::vector<std::string>& fields) const {
  const std::vector<std::string>& source = rows_.at(row);
  fields.resize(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) fields[i].assign(source[i]);
}
