#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DateTime.h"
#include "SharedRowTexts.h"
#include "SyslogRow.h"

// A text of a stored row, viewed in place; it converts to a std::string
// wherever a copy is wanted.
class TRowText : public std::string_view {
 public:
  TRowText() = default;
  TRowText(std::string_view bytes) : std::string_view(bytes) {}  // NOLINT: a view is a view
  operator std::string() const { return std::string(data(), size()); }
};

// What a row is appended from: its texts, viewed wherever they lie, and its
// time of reception. A text with a Shared number is stored as that number.
struct TRowTexts {
  static constexpr int TextCount = TSyslogRow::TextCount;
  std::array<std::string_view, TextCount> Texts{};
  std::array<TSharedText, TextCount> Shared{};
  TDateTime Received = 0;
  // The packed datagram (RowDatagram.h), stored after the texts; at most
  // 65,535 bytes.
  std::string_view Datagram;
};

// A row's leading texts as they are stored, read in one go: each text's view
// and its shared number (0 where the row holds the text's bytes itself). The
// texts that the row holds lie one after another in Own, in text order, so a
// search can run over all of them at once.
struct TStoredTexts {
  static constexpr int TextCount = TRowTexts::TextCount;
  std::string_view Own;
  std::array<std::string_view, TextCount> Texts{};
  std::array<TSharedText, TextCount> Shared{};
};

// The fixed part of a stored row: where its bytes lie and how they divide
// into its texts, and the length of its packed datagram, which follows them.
// 40 bytes for eleven texts.
template <int Texts>
struct TRowRecordOf {
  TDateTime Received;
  const char* Bytes;
  std::array<std::uint16_t, Texts> Lengths;
  std::uint16_t DatagramBytes;
};
static_assert(sizeof(TRowRecordOf<TSyslogRow::TextCount>) <= 40, "a row's record fits its budget");

// Rows in order, oldest first, stored by the bytes they hold: each row's texts
// lie one after another in large chunks of bytes that rows fill in turn, with
// a record per row in blocks of records. Texts shared by many rows are
// numbers, not copies. Rows go at the end and leave at the front or all at
// once; chunks and blocks that rows leave are kept as spares up to the spare
// bound (MinSpare, or one per 1,000 rows held when that is more) and freed
// beyond it. Once the spares suffice, appending allocates nothing.
// One thread at a time.
class TPackedRows {
 public:
  static constexpr int TextCount = TRowTexts::TextCount;
  static constexpr std::size_t ChunkBytes = 64 * 1024;
  static constexpr std::size_t BlockRows = 1024;
  static constexpr std::size_t RowsPerSpare = 1000;
  using Record = TRowRecordOf<TextCount>;

  explicit TPackedRows(std::size_t minSpare = 0) : minSpare_(minSpare) {}
  TPackedRows(const TPackedRows&) = delete;
  TPackedRows& operator=(const TPackedRows&) = delete;
  TPackedRows(TPackedRows&& other) noexcept : minSpare_(other.minSpare_) { swap(other); }
  TPackedRows& operator=(TPackedRows&& other) noexcept;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // `row` < size(), 0 <= `text` < TextCount.
  TRowText Text(std::size_t row, int text) const;
  TDateTime Received(std::size_t row) const { return RecordAt(row).Received; }
  // The row's texts 0 to `count` - 1 (<= TextCount) into `texts`; the rest
  // of `texts` is left as it was.
  void StoredTexts(std::size_t row, int count, TStoredTexts& texts) const;
  // The shared number of the row's text `text`, or 0 where the row holds it.
  TSharedText Shared(std::size_t row, int text) const;
  // Rows from `first` on whose stored bytes lie one after another: sets
  // `bytes` to all of them and returns how many rows (1 to `count`, with
  // `first` + `count` <= size()) they are. A search can run over them at
  // once; what it finds still has to be placed in a row (RowStart) and in one
  // of its texts (StoredTexts): the bytes hold more than the texts.
  std::size_t Run(std::size_t first, std::size_t count, std::string_view& bytes) const;
  // Where the stored bytes of `row` begin: what a run holds from there up to
  // the next row's start belongs to this row.
  const char* RowStart(std::size_t row) const { return RecordAt(row).Bytes; }
  // A copy of the row as plain strings.
  TSyslogRow Row(std::size_t row) const;
  // The row's packed datagram (RowDatagram.h); empty when it keeps none.
  std::string_view Datagram(std::size_t row) const;
  // Copies of the oldest and the newest row; not when empty.
  TSyslogRow front() const { return Row(0); }
  TSyslogRow back() const { return Row(size_ - 1); }

  // What appending some rows needs beyond the storage held: Add the stored
  // bytes of each row (StoredBytes) in order, starting from StartRoom().
  class Room {
   public:
    void Add(std::size_t bytes);
    std::size_t Rows() const { return rows_; }

   private:
    friend class TPackedRows;
    std::size_t rows_ = 0;
    bool hasChunk_ = false;
    std::size_t free_ = 0;            // in the newest chunk
    std::size_t chunks_ = 0;          // new chunks of ChunkBytes
    std::vector<std::size_t> large_;  // new chunks of one larger row each, in order
  };
  Room StartRoom() const;
  // The bytes that a row takes in a chunk when appended.
  static std::size_t StoredBytes(const TRowTexts& row);
  static std::size_t StoredBytes(const TSyslogRow& row);
  std::size_t StoredBytes(std::size_t row) const;
  // Makes the storage of `room` ready, so that appending its rows next, in
  // order and with nothing removed before, allocates nothing and cannot fail.
  // May fail itself (no memory); the rows stay as they were.
  void Reserve(const Room& room);
  // How much MemoryBytes() grows when the rows of `room` are appended
  // without spares.
  std::size_t GrowthFor(const Room& room) const;
  // MemoryBytes() as it would be after PopFront(`count`) and ReleaseSpares().
  std::size_t MemoryBytesAfterPopFront(std::size_t count) const;

  // Append copies the texts. On failure (no memory) nothing was appended.
  void Append(const TRowTexts& row);
  void Append(const TSyslogRow& row);
  // Appends copies of `count` rows of `other` from its row `first` on.
  void Append(const TPackedRows& other, std::size_t first, std::size_t count);

  // Removes the `count` oldest rows (all when there are fewer). Never fails:
  // storage that cannot be kept as a spare is freed.
  void PopFront(std::size_t count) noexcept;
  // Removes the `count` newest rows (all when there are fewer), freeing the
  // storage that only they used; the bytes they took in a chunk that stays
  // are not used again. Allocates nothing and never fails.
  void PopBack(std::size_t count) noexcept;
  void Clear() noexcept { PopFront(size_); }
  // Swaps the rows and their storage; each keeps its MinSpare.
  void swap(TPackedRows& other) noexcept;

  // Bytes held for rows, spares included; kept as a running total.
  std::size_t MemoryBytes() const;
  // The same, summed over every chunk and block: a check on the running total.
  std::size_t WalkedMemoryBytes() const;
  std::size_t SpareChunks() const { return spareChunks_.size(); }
  // Frees the spares now; appending allocates again until there are new ones.
  void ReleaseSpares() noexcept;

 private:
  struct Chunk {
    std::unique_ptr<char[]> Bytes;
    std::size_t Capacity = 0;
    std::size_t Used = 0;
    // The number of the row after the last one stored here (see firstRow_).
    std::uint64_t EndRow = 0;
    // The capacities of the chunks before this one since the rows were empty.
    std::uint64_t StartBytes = 0;
  };
  using Block = std::unique_ptr<Record[]>;

  const Record& RecordAt(std::size_t row) const;
  Record& SlotAt(std::size_t slot);
  char* RoomFor(std::size_t bytes);
  std::unique_ptr<char[]> ChunkBytesFor(std::size_t capacity);
  std::size_t NewBlocks(std::size_t rows) const;
  std::size_t VectorBytes() const;
  Record& NextRecord();
  void ReleaseFrontChunk() noexcept;
  void ReleaseFrontBlock() noexcept;
  void TrimSpares() noexcept;
  std::size_t SpareBound() const noexcept;

  std::size_t minSpare_;
  // Live chunks and blocks from index chunksHead_ / blocksHead_ on; the slots
  // before are gaps that are closed up now and then.
  std::vector<Chunk> chunks_;
  std::size_t chunksHead_ = 0;
  std::vector<Block> blocks_;
  std::size_t blocksHead_ = 0;
  std::vector<std::unique_ptr<char[]>> spareChunks_;
  std::vector<Block> spareBlocks_;
  // Chunks for rows larger than ChunkBytes, made ready by Reserve; the next
  // one to use last.
  std::vector<Chunk> readyLarge_;
  // The capacities of every chunk and block held, spares and ready ones included.
  std::size_t storageBytes_ = 0;
  // Row 0 is at this slot of the first live block.
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  // Rows are numbered as appended; this is row 0's number.
  std::uint64_t firstRow_ = 0;
};
