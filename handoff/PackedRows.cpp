/*
 * Keeps rows in order in two kinds of storage: fixed-size records in blocks of BlockRows, and the
 * rows' bytes in chunks of ChunkBytes, or of the row's own size when it is larger. A row's bytes
 * are its texts in order with the datagram behind them; a shared text takes no bytes, only a
 * number in place of its length. Appending finds room in the last chunk, then takes the next
 * record, and counts the row last. Rows leave at either end, and whole chunks and blocks that
 * leave at the front may become spares for later rows. To append without allocating, add the rows'
 * sizes to a Room from StartRoom, pass it to Reserve, then append the same rows in the same order.
 */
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
constexpr std::size_t kBlockBytes = TPackedRows::BlockRows * sizeof(TPackedRows::Record);

// Keeps `item` among `spares` while they are fewer than `bound`, or frees it;
// true when kept. Keeping a spare is worth growing the list of spares, but
// never a failure: rows that leave must leave.
template <typename T>
bool KeepOrFree(std::vector<T>& spares, T& item, std::size_t bound) noexcept {
  if (spares.size() < bound) {
    try {
      // If the list cannot grow, push_back throws before it moves the item, so the item still owns
      // its storage and is freed below.
      spares.push_back(std::move(item));
      return true;
    } catch (const std::bad_alloc&) {
      // freed below
    }
  }
  item.reset();
  return false;
}

// The capacity that `items` has once `more` items are added, grown as
// EnsureRoom grows it.
template <typename T>
std::size_t GrownCapacity(const std::vector<T>& items, std::size_t more) {
  const std::size_t wanted = items.size() + more;
  if (wanted <= items.capacity()) return items.capacity();
  // At least doubled, so that asking for one more item again and again does not copy the list each
  // time. With 10 items, a capacity of 16 and 10 more, 20 are wanted and 32 reserved.
  return std::max(wanted, 2 * items.capacity());
}

// The capacity of a vector of `capacity` once pushed to `size` items one by one.
std::size_t PushedCapacity(std::size_t capacity, std::size_t size) {
  if (size <= capacity) return capacity;
  // Growth is taken to double from at least 1: a capacity of 3 pushed to 10 items goes 3, 6, 12.
  std::size_t grown = std::max<std::size_t>(capacity, 1);
  while (grown < size) grown *= 2;
  return grown;
}

// Makes room for `more` items, so that pushing them cannot fail.
template <typename T>
void EnsureRoom(std::vector<T>& items, std::size_t more) {
  items.reserve(GrownCapacity(items, more));
}

// Closes up the gap before `head` once it is at least as large as the rest.
template <typename T>
void CloseUpGap(std::vector<T>& items, std::size_t& head) {
  // Waiting until the gap is half the list means that no more entries are moved than are dropped,
  // so the cost per entry stays constant. Of 40 entries a gap of 16 stays, and one of 20 is closed
  // by moving the other 20.
  if (head < 16 || head * 2 < items.size()) return;
  items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
  head = 0;
}

LongLengths ReadLongLengths(const char* bytes) {
  LongLengths lengths;
  // Copied out, not read in place: a row starts wherever the one before it ended, which need not
  // be aligned for 32-bit numbers.
  std::memcpy(lengths.data(), bytes, sizeof lengths);
  return lengths;
}

std::size_t RecordBytes(const TPackedRows::Record& record) {
  // Must be asked before the lengths are read one by one: kLongRow is above kSharedBase, so a long
  // row would otherwise pass for one of shared texts without bytes.
  if (record.Lengths[0] == kLongRow) {
    const LongLengths lengths = ReadLongLengths(record.Bytes);
    std::size_t bytes = sizeof lengths + record.DatagramBytes;
    for (const std::uint32_t length : lengths) bytes += length;
    return bytes;
  }
  std::size_t bytes = record.DatagramBytes;
  for (const std::uint16_t length : record.Lengths) {
    if (length < kSharedBase) bytes += length;
  }
  return bytes;
}

}  // namespace

// The old rows go into `emptied` and are freed with it, while `other` is left empty and usable.
// Each object keeps its own minSpare_, which swap does not touch.
TPackedRows& TPackedRows::operator=(TPackedRows&& other) noexcept {
  if (this != &other) {
    TPackedRows emptied(minSpare_);
    swap(emptied);
    swap(other);
  }
  return *this;
}

// `row` counts from the oldest row held and must be below size_; nothing checks it. The first live
// block may begin with head_ slots whose rows have left, so with head_ 3 row 0 is in slot 3.
const TPackedRows::Record& TPackedRows::RecordAt(std::size_t row) const {
  const std::size_t slot = head_ + row;
  return blocks_[blocksHead_ + slot / BlockRows][slot % BlockRows];
}

TPackedRows::Record& TPackedRows::SlotAt(std::size_t slot) {
  return blocks_[blocksHead_ + slot / BlockRows][slot % BlockRows];
}

// Offsets are not stored: the lengths of the texts before this one are added up, leaving out
// shared ones, which have no bytes here. A view into the row's own bytes holds only while its
// chunk does.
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
  // A length of 0xFF03 is shared text 3.
  if (length >= kSharedBase) return SharedText(static_cast<TSharedText>(length - kSharedBase));
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (record.Lengths[i] < kSharedBase) offset += record.Lengths[i];
  }
  return std::string_view(record.Bytes + offset, length);
}

// Reads the first `count` texts in one pass with a running offset, where calling Text for each
// would add up the lengths anew every time. Own spans just the bytes of those texts, without the
// length table of a long row or the datagram.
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

// 0 means that the row holds the text itself, so 0 cannot serve as the number of a shared text.
TSharedText TPackedRows::Shared(std::size_t row, int text) const {
  const std::uint16_t length = RecordAt(row).Lengths[static_cast<std::size_t>(text)];
  // A long row holds every text itself.
  if (length < kSharedBase || length == kLongRow) return 0;
  return static_cast<TSharedText>(length - kSharedBase);
}

// Gives the rows from `first` on that share its chunk, at most `count`, and the bytes from the
// first one's start to the last one's end. The row must exist and `count` be at least 1. With
// firstRow_ 100, first 5 and count 10, the row's number is 105; if its chunk ends at 108, the
// result is 3, and the caller goes on from row 8.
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
  bytes = std::string_view(start, static_cast<std::size_t>(last.Bytes - start) + RecordBytes(last));
  return rows;
}

TSyslogRow TPackedRows::Row(std::size_t row) const {
  TSyslogRow copy;
  for (int text = 0; text < kTexts; ++text) {
    copy.Texts[static_cast<std::size_t>(text)] = Text(row, text);
  }
  copy.Received = Received(row);
  copy.Datagram = Datagram(row);
  return copy;
}

std::string_view TPackedRows::Datagram(std::size_t row) const {
  const Record& record = RecordAt(row);
  // The datagram stands last, so its start is found back from the end of the row's bytes.
  return std::string_view(record.Bytes + RecordBytes(record) - record.DatagramBytes,
                          record.DatagramBytes);
}

namespace {

// A datagram too long for its length is not kept (never a received one).
std::string_view KeptDatagram(const TRowTexts& row) {
  return row.Datagram.size() <= 0xFFFF ? row.Datagram : std::string_view();
}

// Shared texts do not count, since only their number is stored. A text of 65279 bytes still fits a
// record's length; one of 65280 (0xFF00) would read as a shared text and makes the row long.
bool IsLong(const TRowTexts& row) {
  for (std::size_t i = 0; i < row.Texts.size(); ++i) {
    if (row.Shared[i] == 0 && row.Texts[i].size() >= kSharedBase) return true;
  }
  return false;
}

}  // namespace

// Must give exactly the bytes that Append writes: RoomFor is asked for this many, and the chunk's
// Used moves on by it.
std::size_t TPackedRows::StoredBytes(const TRowTexts& row) {
  std::size_t bytes = KeptDatagram(row).size();
  if (IsLong(row)) {
    // Everything in full, shared texts too: such rows are rare.
    bytes += sizeof(LongLengths);
    for (const std::string_view text : row.Texts) bytes += text.size();
    return bytes;
  }
  for (std::size_t i = 0; i < row.Texts.size(); ++i) {
    if (row.Shared[i] == 0) bytes += row.Texts[i].size();
  }
  return bytes;
}

// Counts every text as the row's own, since a TSyslogRow does not say which are shared.
std::size_t TPackedRows::StoredBytes(const TSyslogRow& row) {
  std::size_t bytes = row.Datagram.size() <= 0xFFFF ? row.Datagram.size() : 0;
  bool isLong = false;
  for (const std::string& text : row.Texts) {
    bytes += text.size();
    isLong = isLong || text.size() >= kSharedBase;
  }
  return isLong ? bytes + sizeof(LongLengths) : bytes;
}

std::size_t TPackedRows::StoredBytes(std::size_t row) const { return RecordBytes(RecordAt(row)); }

// What can throw, RoomFor and NextRecord, comes before any count changes, so after a failure the
// rows are as they were.
void TPackedRows::Append(const TRowTexts& row) {
  const bool isLong = IsLong(row);
  const std::size_t bytes = StoredBytes(row);
  char* out = RoomFor(bytes);
  Record& record = NextRecord();
  // Blocks are allocated without being initialised and are used again, so each field of the record
  // has to be set here.
  record.Received = row.Received;
  record.Bytes = out;
  if (isLong) {
    LongLengths lengths;
    for (std::size_t i = 0; i < row.Texts.size(); ++i) {
      lengths[i] = static_cast<std::uint32_t>(row.Texts[i].size());
    }
    std::memcpy(out, lengths.data(), sizeof lengths);
    out += sizeof lengths;
    // The first length marks the row as long; with the rest filled too, Shared can tell from any
    // one of them that the text is not shared.
    record.Lengths.fill(kLongRow);
  }
  for (std::size_t i = 0; i < row.Texts.size(); ++i) {
    if (!isLong && row.Shared[i] != 0) {
      // The number must stay below 0xFF: for the first text, 0xFF00 + 0xFF would be kLongRow.
      record.Lengths[i] = static_cast<std::uint16_t>(kSharedBase + row.Shared[i]);
      continue;
    }
    if (!isLong) record.Lengths[i] = static_cast<std::uint16_t>(row.Texts[i].size());
    // An empty view may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (!row.Texts[i].empty()) std::memcpy(out, row.Texts[i].data(), row.Texts[i].size());
    out += row.Texts[i].size();
  }
  const std::string_view datagram = KeptDatagram(row);
  if (!datagram.empty()) std::memcpy(out, datagram.data(), datagram.size());
  record.DatagramBytes = static_cast<std::uint16_t>(datagram.size());
  Chunk& chunk = chunks_.back();
  chunk.Used += bytes;
  ++size_;
  chunk.EndRow = firstRow_ + size_;
}

void TPackedRows::Append(const TSyslogRow& row) {
  TRowTexts texts;
  for (std::size_t i = 0; i < row.Texts.size(); ++i) texts.Texts[i] = row.Texts[i];
  texts.Received = row.Received;
  texts.Datagram = row.Datagram;
  Append(texts);
}

// Copies the packed bytes as they are, so shared texts stay numbers and nothing is unpacked. If an
// allocation fails midway, the rows copied before it stay appended.
void TPackedRows::Append(const TPackedRows& other, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) {
    const Record& from = other.RecordAt(i);
    const std::size_t bytes = RecordBytes(from);
    char* out = RoomFor(bytes);
    Record& record = NextRecord();
    record = from;
    // The copied record still points into the other object's chunk; its lengths and time hold
    // unchanged.
    record.Bytes = out;
    if (bytes != 0) std::memcpy(out, from.Bytes, bytes);
    Chunk& chunk = chunks_.back();
    chunk.Used += bytes;
    ++size_;
    chunk.EndRow = firstRow_ + size_;
  }
}

// Returns where the next row's bytes go, without claiming them: the caller raises Used once the
// row is written. A row is never split, so when the last chunk has too little left, its rest stays
// unused and a new chunk begins.
char* TPackedRows::RoomFor(std::size_t bytes) {
  if (chunksHead_ < chunks_.size()) {
    Chunk& last = chunks_.back();
    if (last.Capacity - last.Used >= bytes) return last.Bytes.get() + last.Used;
  }
  CloseUpGap(chunks_, chunksHead_);
  // Room first: a chunk in hand must not get lost.
  EnsureRoom(chunks_, 1);
  Chunk chunk;
  chunk.Capacity = std::max(bytes, ChunkBytes);
  // The chunk starts with no rows, ending where the rows so far end. This keeps the ends in
  // ascending order, as the binary searches over them need.
  chunk.EndRow = firstRow_ + size_;
  if (chunksHead_ < chunks_.size()) {
    // StartBytes runs on over the capacities, so that the size of a range of chunks is a
    // subtraction instead of a walk.
    chunk.StartBytes = chunks_.back().StartBytes + chunks_.back().Capacity;
  }
  chunk.Bytes = ChunkBytesFor(chunk.Capacity);
  chunks_.push_back(std::move(chunk));
  return chunks_.back().Bytes.get();
}

std::unique_ptr<char[]> TPackedRows::ChunkBytesFor(std::size_t capacity) {
  // Spares are already in storageBytes_, so only the fresh allocation at the end adds to it.
  if (capacity == ChunkBytes && !spareChunks_.empty()) {
    std::unique_ptr<char[]> bytes = std::move(spareChunks_.back());
    spareChunks_.pop_back();
    return bytes;
  }
  // Only the last entry is looked at: Reserve stacks the large chunks so that the one needed first
  // lies there.
  if (!readyLarge_.empty() && readyLarge_.back().Capacity == capacity) {
    std::unique_ptr<char[]> bytes = std::move(readyLarge_.back().Bytes);
    readyLarge_.pop_back();
    return bytes;
  }
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  storageBytes_ += capacity;
  return bytes;
}

// Plays through what RoomFor will do, without allocating, so the two must follow the same rules.
// With 100 bytes free, a row of 150 opens a new chunk and the 100 are given up. hasChunk_ is
// needed for a row of no bytes, which fits any free_ but still needs a chunk to exist.
void TPackedRows::Room::Add(std::size_t bytes) {
  ++rows_;
  if (hasChunk_ && free_ >= bytes) {
    free_ -= bytes;
  } else if (bytes <= ChunkBytes) {
    ++chunks_;
    free_ = ChunkBytes - bytes;
  } else {
    large_.push_back(bytes);
    free_ = 0;
  }
  hasChunk_ = true;
}

// Begins with the free end of the last chunk, so the result is out of date as soon as rows are
// appended or removed.
TPackedRows::Room TPackedRows::StartRoom() const {
  Room room;
  if (chunksHead_ < chunks_.size()) {
    room.hasChunk_ = true;
    room.free_ = chunks_.back().Capacity - chunks_.back().Used;
  }
  return room;
}

std::size_t TPackedRows::NewBlocks(std::size_t rows) const {
  const std::size_t live = blocks_.size() - blocksHead_;
  // Slots of rows that left the first block still take up space in it. If blocks held 4 rows,
  // head_ 3, size_ 4 and 2 more rows would make 9 slots, so 3 blocks; 2 are live, so 1 is new.
  const std::size_t slots = (size_ == 0 ? 0 : head_) + size_ + rows;
  const std::size_t needed = (slots + BlockRows - 1) / BlockRows;
  return needed > live ? needed - live : 0;
}

// Makes all the lists and storage that the rows in `room` need, so that appending them next
// allocates nothing. If it throws, the rows are untouched and the storage made so far stays as
// counted spares.
void TPackedRows::Reserve(const Room& room) {
  const std::size_t blocks = NewBlocks(room.rows_);
  EnsureRoom(blocks_, blocks);
  EnsureRoom(chunks_, room.chunks_ + room.large_.size());
  EnsureRoom(spareBlocks_, blocks);
  while (spareBlocks_.size() < blocks) {
    spareBlocks_.push_back(std::make_unique_for_overwrite<Record[]>(BlockRows));
    storageBytes_ += kBlockBytes;
  }
  EnsureRoom(spareChunks_, room.chunks_);
  while (spareChunks_.size() < room.chunks_) {
    spareChunks_.push_back(std::make_unique_for_overwrite<char[]>(ChunkBytes));
    storageBytes_ += ChunkBytes;
  }
  // Large chunks from an earlier Reserve fit only the rows it was made for, so they are replaced.
  for (const Chunk& chunk : readyLarge_) storageBytes_ -= chunk.Capacity;
  readyLarge_.clear();
  EnsureRoom(readyLarge_, room.large_.size());
  // In reverse, because ChunkBytesFor takes them from the back.
  for (auto size = room.large_.rbegin(); size != room.large_.rend(); ++size) {
    Chunk chunk;
    chunk.Capacity = *size;
    chunk.Bytes = std::make_unique_for_overwrite<char[]>(*size);
    readyLarge_.push_back(std::move(chunk));
    storageBytes_ += *size;
  }
}

std::size_t TPackedRows::GrowthFor(const Room& room) const {
  const std::size_t blocks = NewBlocks(room.rows_);
  const std::size_t newChunks = room.chunks_ + room.large_.size();
  // Spares already in hand are not deducted.
  std::size_t bytes = room.chunks_ * ChunkBytes + blocks * kBlockBytes;
  for (const std::size_t size : room.large_) bytes += size;
  bytes += (GrownCapacity(chunks_, newChunks) - chunks_.capacity()) * sizeof(Chunk);
  bytes += (GrownCapacity(blocks_, blocks) - blocks_.capacity()) * sizeof(Block);
  // Reserved as spares first, into lists that may be empty.
  const auto spareGrowth = [](std::size_t capacity, std::size_t count) {
    return count > capacity ? std::max(count, 2 * capacity) - capacity : 0;
  };
  // A list with room for 4 that must take 6 grows to 8, which adds 4 entries.
  bytes += spareGrowth(spareChunks_.capacity(), room.chunks_) * sizeof(spareChunks_[0]);
  bytes += spareGrowth(spareBlocks_.capacity(), blocks) * sizeof(Block);
  return bytes;
}

// Works out the size beforehand and changes nothing, so its steps must match those of PopFront.
std::size_t TPackedRows::MemoryBytesAfterPopFront(std::size_t count) const {
  // Rows leaving keep their storage as spares up to the spare bound, which
  // may grow the lists of spares.
  const std::size_t spares = std::max(minSpare_, (size_ - std::min(count, size_)) / RowsPerSpare);
  std::size_t bytes = sizeof(*this) + VectorBytes();
  bytes += (PushedCapacity(spareChunks_.capacity(), spares) - spareChunks_.capacity()) *
           sizeof(spareChunks_[0]);
  bytes +=
      (PushedCapacity(spareBlocks_.capacity(), spares) - spareBlocks_.capacity()) * sizeof(Block);
  if (count >= size_) return bytes;
  const std::uint64_t number = firstRow_ + count;
  const auto chunk =
      std::upper_bound(chunks_.begin() + static_cast<std::ptrdiff_t>(chunksHead_), chunks_.end(),
                       number, [](std::uint64_t row, const Chunk& c) { return row < c.EndRow; });
  const Chunk& last = chunks_.back();
  // From the start of the chunk with the first row that stays to the end of the last chunk. For
  // three chunks of size C that start at 0, C and 2C, with the first one leaving, this is 2C + C -
  // C = 2C.
  bytes += static_cast<std::size_t>(last.StartBytes + last.Capacity - chunk->StartBytes);
  const std::size_t blocksLeaving = (head_ + count) / BlockRows;
  bytes += (blocks_.size() - blocksHead_ - blocksLeaving) * kBlockBytes;
  return bytes;
}

// Does not count the row: until the caller raises size_, another call gives the same slot. A block
// is added only when the slot is the first one past the live blocks.
TPackedRows::Record& TPackedRows::NextRecord() {
  const std::size_t slot = head_ + size_;
  if (blocksHead_ + slot / BlockRows == blocks_.size()) {
    CloseUpGap(blocks_, blocksHead_);
    // Room first: a block in hand must not get lost.
    EnsureRoom(blocks_, 1);
    Block block;
    if (!spareBlocks_.empty()) {
      block = std::move(spareBlocks_.back());
      spareBlocks_.pop_back();
    } else {
      block = std::make_unique_for_overwrite<Record[]>(BlockRows);
      storageBytes_ += kBlockBytes;
    }
    blocks_.push_back(std::move(block));
  }
  return SlotAt(slot);
}

void TPackedRows::PopFront(std::size_t count) noexcept {
  count = std::min(count, size_);
  if (count == 0) return;
  // Lowered before anything is released, because SpareBound goes by the rows that remain.
  size_ -= count;
  firstRow_ += count;
  // With no row left, the partly used last chunk and block go too, and slots start again at 0;
  // firstRow_ runs on.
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
    // Only blocks whose rows have all left are released. If blocks held 4 rows, head_ 3 and a
    // count of 6 would make 9: two blocks go and head_ becomes 1.
    head_ += count;
    while (head_ >= BlockRows) {
      ReleaseFrontBlock();
      head_ -= BlockRows;
    }
  }
  // Fewer rows allow fewer spares, so ones kept earlier may now be too many.
  TrimSpares();
}

void TPackedRows::PopBack(std::size_t count) noexcept {
  count = std::min(count, size_);
  if (count == 0) return;
  if (count == size_) {
    // Everything, without keeping spares: keeping one may allocate.
    for (std::size_t i = chunksHead_; i < chunks_.size(); ++i) storageBytes_ -= chunks_[i].Capacity;
    storageBytes_ -= (blocks_.size() - blocksHead_) * kBlockBytes;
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
    storageBytes_ -= chunks_.back().Capacity;
    chunks_.pop_back();
  }
  // The end must come back with the rows, or the chunk would claim row numbers that the next
  // append gives out again.
  chunks_.back().EndRow = end;
  // The block of the last slot, plus one. If blocks held 4 rows, head_ 3 and 5 rows would end at
  // slot 7, so 2 blocks stay.
  const std::size_t blocksUsed = (head_ + size_ - 1) / BlockRows + 1;
  while (blocks_.size() - blocksHead_ > blocksUsed) {
    storageBytes_ -= kBlockBytes;
    blocks_.pop_back();
  }
}

void TPackedRows::ReleaseFrontChunk() noexcept {
  Chunk& chunk = chunks_[chunksHead_++];
  // A chunk of any other size gets a bound of 0 and is freed, since spares are handed out as
  // exactly ChunkBytes. A kept chunk stays in storageBytes_.
  if (!KeepOrFree(spareChunks_, chunk.Bytes, chunk.Capacity == ChunkBytes ? SpareBound() : 0)) {
    storageBytes_ -= chunk.Capacity;
  }
  chunk = Chunk();
}

void TPackedRows::ReleaseFrontBlock() noexcept {
  if (!KeepOrFree(spareBlocks_, blocks_[blocksHead_++], SpareBound())) storageBytes_ -= kBlockBytes;
}

std::size_t TPackedRows::SpareBound() const noexcept {
  return std::max(minSpare_, size_ / RowsPerSpare);
}

// Also drops the large chunks made by Reserve, so appends after this may allocate again. The
// emptied lists keep their capacity, which VectorBytes goes on counting.
void TPackedRows::ReleaseSpares() noexcept {
  storageBytes_ -= spareChunks_.size() * ChunkBytes + spareBlocks_.size() * kBlockBytes;
  spareChunks_.clear();
  spareBlocks_.clear();
  for (const Chunk& chunk : readyLarge_) storageBytes_ -= chunk.Capacity;
  readyLarge_.clear();
}

void TPackedRows::TrimSpares() noexcept {
  const std::size_t bound = SpareBound();
  if (spareChunks_.size() > bound) {
    storageBytes_ -= (spareChunks_.size() - bound) * ChunkBytes;
    // Shrinking a vector does not allocate, so this cannot fail.
    spareChunks_.resize(bound);
  }
  if (spareBlocks_.size() > bound) {
    storageBytes_ -= (spareBlocks_.size() - bound) * kBlockBytes;
    spareBlocks_.resize(bound);
  }
}

// Records point into heap arrays that change owner without moving, so their Bytes stay valid.
// minSpare_ stays with each object.
void TPackedRows::swap(TPackedRows& other) noexcept {
  chunks_.swap(other.chunks_);
  std::swap(chunksHead_, other.chunksHead_);
  blocks_.swap(other.blocks_);
  std::swap(blocksHead_, other.blocksHead_);
  spareChunks_.swap(other.spareChunks_);
  spareBlocks_.swap(other.spareBlocks_);
  readyLarge_.swap(other.readyLarge_);
  std::swap(storageBytes_, other.storageBytes_);
  std::swap(head_, other.head_);
  std::swap(size_, other.size_);
  std::swap(firstRow_, other.firstRow_);
}

// Counts capacities, not sizes, since that is what the lists hold allocated, entries before the
// heads included.
std::size_t TPackedRows::VectorBytes() const {
  return chunks_.capacity() * sizeof(Chunk) + blocks_.capacity() * sizeof(Block) +
         spareChunks_.capacity() * sizeof(spareChunks_[0]) +
         spareBlocks_.capacity() * sizeof(Block) + readyLarge_.capacity() * sizeof(Chunk);
}

// Takes the running count storageBytes_, so the cost does not grow with the number of rows.
std::size_t TPackedRows::MemoryBytes() const {
  return sizeof(*this) + storageBytes_ + VectorBytes();
}

// Adds up the storage piece by piece without storageBytes_. It equals MemoryBytes only while each
// allocation and release of a chunk or block also updates that count.
std::size_t TPackedRows::WalkedMemoryBytes() const {
  std::size_t bytes = sizeof(*this) + VectorBytes();
  for (std::size_t i = chunksHead_; i < chunks_.size(); ++i) bytes += chunks_[i].Capacity;
  for (const Chunk& chunk : readyLarge_) bytes += chunk.Capacity;
  bytes += spareChunks_.size() * ChunkBytes;
  bytes += (blocks_.size() - blocksHead_ + spareBlocks_.size()) * kBlockBytes;
  return bytes;
}
