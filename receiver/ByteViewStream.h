#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteStream.h"

// A stream that reads bytes it does not own: how a datagram or a TCP frame
// reaches the handlers without being copied first. The bytes must stay, and
// stay unchanged, while the stream is read.
class TByteViewStream final : public TStream {
 public:
  TByteViewStream(const char* data, std::size_t size) : data_(data), size_(size) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  std::size_t Read(void* buffer, std::size_t count) override;

 private:
  const char* data_;
  std::size_t size_;
};
