#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the list writers read: the column captions and the rows of a list,
// as byte strings. The writers read it in one pass on the caller's thread;
// the source must not change while they do.
class TListSource {
 public:
  virtual ~TListSource() = default;

  // The captions of the columns, in column order.
  virtual std::vector<std::string> Captions() const = 0;
  virtual std::size_t RowCount() const = 0;
  // Replaces the contents of `fields` with the fields of row `row`
  // (0 <= row < RowCount()): its caption, then its sub-items in order. A row
  // may have any number of sub-items. `fields` is reused from row to row, so
  // assigning into its strings keeps their storage.
  virtual void RowFields(std::size_t row, std::vector<std::string>& fields) const = 0;
};
