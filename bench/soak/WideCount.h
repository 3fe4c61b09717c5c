#pragma once

#include <cstdint>

// A 32-bit counter that wraps (MsgCount), followed in 64 bits from the value
// it had at the start. Read it at least once per 2^32 counts.
class TWideCount {
 public:
  explicit TWideCount(std::uint32_t start) : last_(start) {}

  // The counts since the start, given the counter's value now.
  std::uint64_t Since(std::uint32_t now) {
    total_ += static_cast<std::uint32_t>(now - last_);  // modulo 2^32
    last_ = now;
    return total_;
  }

 private:
  std::uint32_t last_;
  std::uint64_t total_ = 0;
};
