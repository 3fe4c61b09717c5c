#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A stream of bytes with a size and a position, as the receiver hands a
// datagram to its handlers.
class TStream {
 public:
  virtual ~TStream() = default;

  virtual std::int64_t Size() const = 0;
  std::int64_t Position() const { return position_; }
  // Any position may be set; reading beyond the end gives no bytes.
  void SetPosition(std::int64_t position) { position_ = position; }

  // Copies up to `count` bytes from the position on and moves the position on;
  // returns the number of bytes copied.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Copies exactly `count` bytes; raises EReadError "Stream read error" when
  // fewer remain, leaving the position where it was.
  void ReadBuffer(void* buffer, std::size_t count);

 protected:
  std::int64_t position_ = 0;
};

// A stream held in memory, reusable: SetSize keeps the storage it already has.
class TMemoryStream : public TStream {
 public:
  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  std::size_t Read(void* buffer, std::size_t count) override;

  // Makes the stream hold `size` bytes; the position is kept. Bytes beyond the
  // old size hold what the storage held (zero when newly grown), so a buffer
  // filled directly through Memory() keeps its bytes.
  void SetSize(std::size_t size);
  // Writes at the position, growing the stream as needed.
  void Write(const void* buffer, std::size_t count);
  void Clear();

  // The first Size() bytes; valid until the next SetSize or Write.
  std::uint8_t* Memory() { return data_.data(); }
  const std::uint8_t* Memory() const { return data_.data(); }
  // Storage that may be filled directly up to Capacity() before SetSize.
  void Reserve(std::size_t capacity);
  std::size_t Capacity() const { return data_.size(); }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t size_ = 0;
};
