/*
 * Keeps rows in a circular vector where row i sits at head_ + i, wrapped at the end.
 */
#include "RowRing.h"

#include <algorithm>
#include <iterator>
#include <utility>

TSyslogRow& TRowRing::PushBack() {
  // With four slots and head_ 3, the rows lie in slots 3, 0, 1, 2; a slot appended without
  // rotating would break that order.
  if (size_ == slots_.size()) {
    // Full: the oldest row goes first again so that the new slot is the last.
    std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
    head_ = 0;
    slots_.emplace_back();
  }
  ++size_;
  return (*this)[size_ - 1];
}

void TRowRing::ReserveGrowing(std::size_t total) {
  if (total <= slots_.capacity()) return;
  slots_.reserve(std::max(total, slots_.capacity() + slots_.capacity() / 2));
}

void TRowRing::PopFront(std::size_t count) {
  count = std::min(count, size_);
  size_ -= count;
  // From head_ 3 of four slots, dropping two rows gives slot 1.
  head_ = size_ == 0 ? 0 : Slot(count);
}

void TRowRing::Clear() {
  size_ = 0;
  head_ = 0;
}

void TRowRing::swap(TRowRing& other) noexcept {
  slots_.swap(other.slots_);
  std::swap(head_, other.head_);
  std::swap(size_, other.size_);
}
