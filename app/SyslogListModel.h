#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PackedRows.h"
#include "SyslogRow.h"

// The rows of the message list, oldest first, as a table of seven columns.
// Rows keep the received bytes; the screen shows them through TextFromBytes.
// Rows are never reordered: new ones go to the end, old ones leave from the
// front or all at once. They are stored packed (TPackedRows), so a row costs
// the bytes of its texts and a small record. Main thread only.
class TSyslogListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int ColumnCount = TSyslogRow::ColumnCount;
  static constexpr int MessageColumn = 6;
  static constexpr std::array<std::string_view, ColumnCount> Captions = {
      "Datum", "Peer", "Hostname", "Priority", "Facility", "Severity", "Message"};

  explicit TSyslogListModel(QObject* parent = nullptr);

  // Appends copies of the rows in order and then removes rows from the front
  // while more than `maxMsg` are held: the result of appending and trimming
  // them one by one. Rows that would leave again at once are not inserted.
  // Rows leave the front before the new ones come, also as many as the rows'
  // storage must lose to stay within `memoryBound` bytes with the new rows
  // (counted in LeftForMemory beyond those that `maxMsg` removes). Reported
  // to views as at most one removal from the front, then one insertion. The
  // storage is made ready before the insertion begins, so that a failure (no
  // memory) leaves the rows and the views as they were, less the removal.
  void AppendBatch(const TPackedRows& rows, std::uint32_t maxMsg,
                   std::size_t memoryBound = SIZE_MAX);
  // Removes the oldest rows until at most `maxMsg` are held; reported to
  // views as a removal from the front, or as a reset when more rows leave
  // than stay.
  void TrimList(std::uint32_t maxMsg);
  // Removes all rows, reported to views as a reset.
  void Clear();
  // Removes the oldest rows until the rows' storage takes at most `bytes`
  // (counted in LeftForMemory).
  void TrimToMemory(std::size_t bytes);
  // Rows that left, or were not inserted, to keep within a memory bound.
  std::uint64_t LeftForMemory() const { return leftForMemory_; }
  // Bytes held for the rows (TPackedRows::MemoryBytes).
  std::size_t MemoryBytes() const { return rows_.MemoryBytes(); }

  // Read access for the export and the tip, in list order.
  std::size_t RowCount() const { return rows_.size(); }
  // `row` < RowCount(), `column` < TSyslogRow::TextCount: the seven columns,
  // then the row's details for its tip. The received bytes, valid until the
  // rows change.
  TRowText Text(std::size_t row, int column) const;
  // The rows as stored, for searches that read many rows at once.
  const TPackedRows& Stored() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // How many of `count` new rows would leave at once under `maxMsg`.
  std::size_t Skipped(std::size_t count, std::uint32_t maxMsg) const;
  // The storage that the rows of `rows` from `first` on take when appended.
  TPackedRows::Room RoomFor(const TPackedRows& rows, std::size_t first) const;
  // Removes the rows that appending `count` rows would push out, under
  // `maxMsg` and under `memoryBound` with the storage that `room` (the rows
  // that stay) needs.
  void MakeRoom(std::size_t count, std::uint32_t maxMsg, std::size_t memoryBound,
                const TPackedRows::Room& room);
  // How many of the oldest rows must leave so that the storage with `growth`
  // more bytes stays within `memoryBound`.
  std::size_t LeavingForMemory(std::size_t growth, std::size_t memoryBound) const;
  void BeginAppend(std::size_t count);
  void RemoveFront(std::size_t count);

  TPackedRows rows_;
  std::uint64_t leftForMemory_ = 0;
};
