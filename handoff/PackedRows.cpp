#include "PackedRows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A length at or above kSharedBase names a shared text instead.
constexpr std::uint16_t kSharedBase = 0xFF00;
// In the first length: the row's bytes begin with all its lengths in full,
// since one of its texts is too long for the record (never a received one).
constexpr std::uint16_t kLongRow = 0xFFFF;
constexpr int kTexts = TPackedRows::TextCount;
using LongLengths = std::array<std::uint32_t, kTexts>;

// Keeps `item` among `spares` while they are fewer than `bound`, or frees it.
// Keeping a spare is worth growing the list of spares, but never a failure:
// rows that leave must leave.
template <typename T>
void KeepOrFree(std::vector<T>& spares, T& item, std::size_t bound) noexcept {
  if (spares.size() < bound) {
    try {
      spares.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      // freed below
    }
  }
  item.reset();
}

// Closes up the gap before `head` once it is at least as large as the rest.
template <typename T>
void CloseUpGap(std::vector<T>& items, std::size_t& head) {
  if (head < 16 || head * 2 < items.size()) return;
  items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
  head = 0;
}

LongLengths ReadLongLengths(const char* bytes) {
  LongLengths lengths;
  std::memcpy(lengths.data(), bytes, sizeof lengths);
  return lengths;
}

std::size_t StoredBytes(const TPackedRows::Record& record) {
  if (record.Lengths[0] == kLongRow) {
    const LongLengths lengths = ReadLongLengths(record.Bytes);
    std::size_t bytes = sizeof lengths;
    for (const std::uint32_t length : lengths) bytes += length;
    return bytes;
  }
  std::size_t bytes = 0;
  for (const std::uint16_t length : record.Lengths) {
    if (length < kSharedBase) bytes += length;
  }
  return bytes;
}

}  // namespace

TPackedRows& TPackedRows::operator=(TPackedRows&& other) noexcept {
  if (this != &other) {
    TPackedRows emptied(minSpare_);
    swap(emptied);
    swap(other);
  }
  return *this;
}

const TPackedRows::Record& TPackedRows::RecordAt(std::size_t row) const {
  const std::size_t slot = head_ + row;
  return blocks_[blocksHead_ + slot / BlockRows][slot % BlockRows];
}

TPackedRows::Record& TPackedRows::SlotAt(std::size_t slot) {
  return blocks_[blocksHead_ + slot / BlockRows][slot % BlockRows];
}

TRowText TPackedRows::Text(std::size_t row, int text) const {
  const Record& record = RecordAt(row);
  const auto index = static_cast<std::size_t>(text);
  if (record.Lengths[0] == kLongRow) {
    const LongLengths lengths = ReadLongLengths(record.Bytes);
    std::size_t offset = sizeof lengths;
    for (std::size_t i = 0; i < index; ++i) offset += lengths[i];
    return std::string_view(record.Bytes + offset, lengths[index]);
  }
  const std::uint16_t length = record.Lengths[index];
  if (length >= kSharedBase) return SharedText(static_cast<TSharedText>(length - kSharedBase));
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (record.Lengths[i] < kSharedBase) offset += record.Lengths[i];
  }
  return std::string_view(record.Bytes + offset, length);
}

void TPackedRows::StoredTexts(std::size_t row, int count, TStoredTexts& texts) const {
  const Record& record = RecordAt(row);
  const auto wanted = static_cast<std::size_t>(count);
  const char* own = record.Bytes;
  std::size_t offset = 0;
  if (record.Lengths[0] == kLongRow) {
    const LongLengths lengths = ReadLongLengths(record.Bytes);
    own += sizeof lengths;
    for (std::size_t i = 0; i < wanted; ++i) {
      texts.Texts[i] = std::string_view(own + offset, lengths[i]);
      texts.Shared[i] = 0;
      offset += lengths[i];
    }
  } else {
    for (std::size_t i = 0; i < wanted; ++i) {
      const std::uint16_t length = record.Lengths[i];
      if (length >= kSharedBase) {
        texts.Shared[i] = static_cast<TSharedText>(length - kSharedBase);
        texts.Texts[i] = SharedText(texts.Shared[i]);
      } else {
        texts.Shared[i] = 0;
        texts.Texts[i] = std::string_view(own + offset, length);
        offset += length;
      }
    }
  }
  texts.Own = std::string_view(own, offset);
}

TSharedText TPackedRows::Shared(std::size_t row, int text) const {
  const std::uint16_t length = RecordAt(row).Lengths[static_cast<std::size_t>(text)];
  // A long row holds every text itself.
  if (length < kSharedBase || length == kLongRow) return 0;
  return static_cast<TSharedText>(length - kSharedBase);
}

std::size_t TPackedRows::Run(std::size_t first, std::size_t count, std::string_view& bytes) const {
  // The chunk that holds the row: the first whose end lies beyond it.
  const std::uint64_t number = firstRow_ + first;
  const auto chunk =
      std::upper_bound(chunks_.begin() + static_cast<std::ptrdiff_t>(chunksHead_), chunks_.end(),
                       number, [](std::uint64_t row, const Chunk& c) { return row < c.EndRow; });
  const std::size_t rows =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk->EndRow - number));
  const Record& last = RecordAt(first + rows - 1);
  const char* start = RecordAt(first).Bytes;
  bytes = std::string_view(start, static_cast<std::size_t>(last.Bytes - start) + StoredBytes(last));
  return rows;
}

TSyslogRow TPackedRows::Row(std::size_t row) const {
  TSyslogRow copy;
  for (int text = 0; text < kTexts; ++text) {
    copy.Texts[static_cast<std::size_t>(text)] = Text(row, text);
  }
  copy.Received = Received(row);
  return copy;
}

void TPackedRows::Append(const TRowTexts& row) {
  bool isLong = false;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < row.Texts.size(); ++i) {
    if (row.Shared[i] != 0) continue;
    bytes += row.Texts[i].size();
    isLong = isLong || row.Texts[i].size() >= kSharedBase;
  }
  if (isLong) {
    // Everything in full, shared texts too: such rows are rare.
    bytes = sizeof(LongLengths);
    for (const std::string_view text : row.Texts) bytes += text.size();
  }
  char* out = RoomFor(bytes);
  Record& record = NextRecord();
  record.Received = row.Received;
  record.Bytes = out;
  if (isLong) {
    LongLengths lengths;
    for (std::size_t i = 0; i < row.Texts.size(); ++i) {
      lengths[i] = static_cast<std::uint32_t>(row.Texts[i].size());
    }
    std::memcpy(out, lengths.data(), sizeof lengths);
    out += sizeof lengths;
    record.Lengths.fill(kLongRow);
  }
  for (std::size_t i = 0; i < row.Texts.size(); ++i) {
    if (!isLong && row.Shared[i] != 0) {
      record.Lengths[i] = static_cast<std::uint16_t>(kSharedBase + row.Shared[i]);
      continue;
    }
    if (!isLong) record.Lengths[i] = static_cast<std::uint16_t>(row.Texts[i].size());
    if (!row.Texts[i].empty()) std::memcpy(out, row.Texts[i].data(), row.Texts[i].size());
    out += row.Texts[i].size();
  }
  Chunk& chunk = chunks_.back();
  chunk.Used += bytes;
  ++size_;
  chunk.EndRow = firstRow_ + size_;
}

void TPackedRows::Append(const TSyslogRow& row) {
  TRowTexts texts;
  for (std::size_t i = 0; i < row.Texts.size(); ++i) texts.Texts[i] = row.Texts[i];
  texts.Received = row.Received;
  Append(texts);
}

void TPackedRows::Append(const TPackedRows& other, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) {
    const Record& from = other.RecordAt(i);
    const std::size_t bytes = StoredBytes(from);
    char* out = RoomFor(bytes);
    Record& record = NextRecord();
    record = from;
    record.Bytes = out;
    if (bytes != 0) std::memcpy(out, from.Bytes, bytes);
    Chunk& chunk = chunks_.back();
    chunk.Used += bytes;
    ++size_;
    chunk.EndRow = firstRow_ + size_;
  }
}

char* TPackedRows::RoomFor(std::size_t bytes) {
  if (chunksHead_ < chunks_.size()) {
    Chunk& last = chunks_.back();
    if (last.Capacity - last.Used >= bytes) return last.Bytes.get() + last.Used;
  }
  Chunk chunk;
  chunk.Capacity = std::max(bytes, ChunkBytes);
  chunk.EndRow = firstRow_ + size_;
  if (chunk.Capacity == ChunkBytes && !spareChunks_.empty()) {
    chunk.Bytes = std::move(spareChunks_.back());
    spareChunks_.pop_back();
  } else {
    chunk.Bytes = std::make_unique_for_overwrite<char[]>(chunk.Capacity);
  }
  CloseUpGap(chunks_, chunksHead_);
  chunks_.push_back(std::move(chunk));
  return chunks_.back().Bytes.get();
}

TPackedRows::Record& TPackedRows::NextRecord() {
  const std::size_t slot = head_ + size_;
  if (blocksHead_ + slot / BlockRows == blocks_.size()) {
    Block block;
    if (!spareBlocks_.empty()) {
      block = std::move(spareBlocks_.back());
      spareBlocks_.pop_back();
    } else {
      block = std::make_unique_for_overwrite<Record[]>(BlockRows);
    }
    CloseUpGap(blocks_, blocksHead_);
    blocks_.push_back(std::move(block));
  }
  return SlotAt(slot);
}

void TPackedRows::PopFront(std::size_t count) noexcept {
  count = std::min(count, size_);
  if (count == 0) return;
  size_ -= count;
  firstRow_ += count;
  if (size_ == 0) {
    while (chunksHead_ < chunks_.size()) ReleaseFrontChunk();
    while (blocksHead_ < blocks_.size()) ReleaseFrontBlock();
    chunks_.clear();
    chunksHead_ = 0;
    blocks_.clear();
    blocksHead_ = 0;
    head_ = 0;
  } else {
    // The last chunk and block hold the newest row, so they stay.
    while (chunks_[chunksHead_].EndRow <= firstRow_) ReleaseFrontChunk();
    head_ += count;
    while (head_ >= BlockRows) {
      ReleaseFrontBlock();
      head_ -= BlockRows;
    }
  }
  TrimSpares();
}

void TPackedRows::PopBack(std::size_t count) noexcept {
  count = std::min(count, size_);
  if (count == 0) return;
  if (count == size_) {
    // Everything, without keeping spares: keeping one may allocate.
    size_ = 0;
    firstRow_ = 0;
    chunks_.clear();
    chunksHead_ = 0;
    blocks_.clear();
    blocksHead_ = 0;
    head_ = 0;
    return;
  }
  size_ -= count;
  const std::uint64_t end = firstRow_ + size_;
  // A chunk's rows begin where the chunk before it ends.
  while (chunks_.size() - chunksHead_ > 1 && chunks_[chunks_.size() - 2].EndRow >= end) {
    chunks_.pop_back();
  }
  chunks_.back().EndRow = end;
  const std::size_t blocksUsed = (head_ + size_ - 1) / BlockRows + 1;
  while (blocks_.size() - blocksHead_ > blocksUsed) blocks_.pop_back();
}

void TPackedRows::ReleaseFrontChunk() noexcept {
  Chunk& chunk = chunks_[chunksHead_++];
  KeepOrFree(spareChunks_, chunk.Bytes, chunk.Capacity == ChunkBytes ? SpareBound() : 0);
  chunk = Chunk();
}

void TPackedRows::ReleaseFrontBlock() noexcept {
  KeepOrFree(spareBlocks_, blocks_[blocksHead_++], SpareBound());
}

std::size_t TPackedRows::SpareBound() const noexcept {
  return std::max(minSpare_, size_ / RowsPerSpare);
}

void TPackedRows::ReleaseSpares() noexcept {
  spareChunks_.clear();
  spareBlocks_.clear();
}

void TPackedRows::TrimSpares() noexcept {
  const std::size_t bound = SpareBound();
  if (spareChunks_.size() > bound) spareChunks_.resize(bound);
  if (spareBlocks_.size() > bound) spareBlocks_.resize(bound);
}

void TPackedRows::swap(TPackedRows& other) noexcept {
  chunks_.swap(other.chunks_);
  std::swap(chunksHead_, other.chunksHead_);
  blocks_.swap(other.blocks_);
  std::swap(blocksHead_, other.blocksHead_);
  spareChunks_.swap(other.spareChunks_);
  spareBlocks_.swap(other.spareBlocks_);
  std::swap(head_, other.head_);
  std::swap(size_, other.size_);
  std::swap(firstRow_, other.firstRow_);
}

std::size_t TPackedRows::MemoryBytes() const {
  std::size_t bytes = sizeof(*this);
  for (std::size_t i = chunksHead_; i < chunks_.size(); ++i) bytes += chunks_[i].Capacity;
  bytes += spareChunks_.size() * ChunkBytes;
  bytes += (blocks_.size() - blocksHead_ + spareBlocks_.size()) * BlockRows * sizeof(Record);
  bytes += chunks_.capacity() * sizeof(Chunk) + blocks_.capacity() * sizeof(Block);
  bytes += spareChunks_.capacity() * sizeof(spareChunks_[0]);
  bytes += spareBlocks_.capacity() * sizeof(Block);
  return bytes;
}
