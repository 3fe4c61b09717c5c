/*
 * Implements reading and writing at a position over storage that grows but does not shrink. The
 * vector's size serves as the capacity, while size_ marks where the stream ends.
 */
#include "ByteStream.h"

#include <algorithm>
#include <cstring>

#include "Exception.h"

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  const std::int64_t start = position_;
  const std::int64_t remaining = Size() - position_;
  if (count == 0) return;
  // A position beyond the end makes the remainder negative, so that is tested before the unsigned
  // comparison.
  if (remaining < 0 || static_cast<std::uint64_t>(remaining) < count ||
      Read(buffer, count) != count) {
    position_ = start;
    throw EReadError("Stream read error");
  }
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ < 0 || static_cast<std::uint64_t>(position_) >= size_) return 0;
  const auto start = static_cast<std::size_t>(position_);
  const std::size_t n = std::min(count, size_ - start);
  if (n > 0) std::memcpy(buffer, data_.data() + start, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

void TMemoryStream::SetSize(std::size_t size) {
  if (size > data_.size()) data_.resize(size);
  size_ = size;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  // A negative position writes from 0. Writing 3 bytes at 10 into a stream of 4 makes its size 13.
  const auto start = static_cast<std::size_t>(std::max<std::int64_t>(position_, 0));
  if (start + count > size_) SetSize(start + count);
  std::memcpy(data_.data() + start, buffer, count);
  position_ = static_cast<std::int64_t>(start + count);
}

void TMemoryStream::Clear() {
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::Reserve(std::size_t capacity) {
  // Resizing rather than reserving makes the bytes real elements that may be filled through
  // Memory().
  if (capacity > data_.size()) data_.resize(capacity);
}
