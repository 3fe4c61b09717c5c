#pragma once

#include "ListSource.h"

class TSyslogListModel;

// The message list as the list writers read it: the seven column captions,
// then the rows oldest first, each its date text followed by its six
// sub-items, bytes as received. Main thread only; the model must not change
// while it is read.
class TListModelSource : public TListSource {
 public:
  explicit TListModelSource(const TSyslogListModel& model) : model_(model) {}

  std::vector<std::string> Captions() const override;
  std::size_t RowCount() const override;
  void RowFields(std::size_t row, std::vector<std::string>& fields) const override;

 private:
  const TSyslogListModel& model_;
};
