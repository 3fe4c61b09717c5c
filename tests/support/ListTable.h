#pragma once

#include <string>
#include <vector>

#include "ListSource.h"

// A list held in plain vectors: captions and rows of fields (caption first).
class TListTable : public TListSource {
 public:
  TListTable() = default;
  explicit TListTable(std::vector<std::string> captions) : captions_(std::move(captions)) {}

  void AddRow(std::vector<std::string> fields) { rows_.push_back(std::move(fields)); }

  std::vector<std::string> Captions() const override { return captions_; }
  std::size_t RowCount() const override { return rows_.size(); }
  void RowFields(std::size_t row, std::vector<std::string>& fields) const override;

 private:
  std::vector<std::string> captions_;
  std::vector<std::vector<std::string>> rows_;
};
