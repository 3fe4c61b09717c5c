#pragma once

#include <cstddef>
#include <vector>

#include "SyslogRow.h"

// Rows in order, oldest first, in slots that are used again: rows leaving the
// front keep their storage for the rows that come next, so a ring whose size
// stays bounded allocates nothing once its slots and their texts are large
// enough. One thread at a time.
class TRowRing {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Slots held, used or not.
  std::size_t Capacity() const { return slots_.size(); }

  // `index` < size(); 0 is the oldest row.
  TSyslogRow& operator[](std::size_t index) { return slots_[Slot(index)]; }
  const TSyslogRow& operator[](std::size_t index) const { return slots_[Slot(index)]; }
  const TSyslogRow& front() const { return (*this)[0]; }
  const TSyslogRow& back() const { return (*this)[size_ - 1]; }

  // Appends a row and returns it for the caller to fill: a slot left by an
  // earlier row, with that row's texts still in it, or a new empty row when
  // every slot is in use.
  TSyslogRow& PushBack();
  // Removes the newest row; its slot keeps its texts. Not when empty.
  void PopBack() { --size_; }
  // Removes the `count` oldest rows (all when there are fewer).
  void PopFront(std::size_t count);
  void Clear();
  // Makes room for `count` slots without making rows.
  void Reserve(std::size_t count) { slots_.reserve(count); }
  // Makes sure that rows can be pushed until `total` are held without
  // allocating. Grows by half at least, so that a ring reserved for one batch
  // after another does not move its slots every time.
  void ReserveGrowing(std::size_t total);

  void swap(TRowRing& other) noexcept;

 private:
  std::size_t Slot(std::size_t index) const {
    const std::size_t slot = head_ + index;
    return slot < slots_.size() ? slot : slot - slots_.size();
  }

  std::vector<TSyslogRow> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};
