/*
 * Copies the viewed bytes out from the stream's position and advances it.
 */
#include "ByteViewStream.h"

#include <algorithm>
#include <cstring>

std::size_t TByteViewStream::Read(void* buffer, std::size_t count) {
  // A position outside the bytes reads as the end, so the subtraction below cannot wrap.
  if (position_ < 0 || static_cast<std::uint64_t>(position_) >= size_) return 0;
  const auto start = static_cast<std::size_t>(position_);
  const std::size_t n = std::min(count, size_ - start);
  if (n > 0) std::memcpy(buffer, data_ + start, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}
