#pragma once

#include "ListSource.h"

class TSyslogFilterModel;

// The rows that the list view shows, as the list writers read them: the
// seven column captions, then the shown rows in list order, bytes as
// received. Main thread only; the rows must not change while they are read.
class TFilteredListSource : public TListSource {
 public:
  explicit TFilteredListSource(const TSyslogFilterModel& model) : model_(model) {}

  std::vector<std::string> Captions() const override;
  std::size_t RowCount() const override;
  void RowFields(std::size_t row, std::vector<std::string>& fields) const override;

 private:
  const TSyslogFilterModel& model_;
};
