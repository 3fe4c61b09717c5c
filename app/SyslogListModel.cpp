#include "SyslogListModel.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "TextFromBytes.h"

namespace {

int AsRow(std::size_t row) { return static_cast<int>(std::min<std::size_t>(row, INT_MAX)); }

}  // namespace

TSyslogListModel::TSyslogListModel(QObject* parent) : QAbstractTableModel(parent) {}

std::size_t TSyslogListModel::Skipped(std::size_t count, std::uint32_t maxMsg) const {
  return count - std::min<std::size_t>(count, maxMsg);
}

TPackedRows::Room TSyslogListModel::RoomFor(const TPackedRows& rows, std::size_t first) const {
  TPackedRows::Room room = rows_.StartRoom();
  for (std::size_t i = first; i < rows.size(); ++i) room.Add(rows.StoredBytes(i));
  return room;
}

void TSyslogListModel::MakeRoom(std::size_t count, std::uint32_t maxMsg, std::size_t memoryBound,
                                const TPackedRows::Room& room) {
  const std::size_t held = rows_.size();
  const std::size_t total = held + count;
  const std::size_t byLimit = std::min(total - std::min<std::size_t>(total, maxMsg), held);
  const std::size_t growth = rows_.GrowthFor(room);
  const bool atBound =
      rows_.MemoryBytes() > memoryBound || growth > memoryBound - rows_.MemoryBytes();
  const std::size_t byMemory = atBound ? LeavingForMemory(growth, memoryBound) : 0;
  RemoveFront(std::max(byLimit, byMemory));
  // A list at its memory bound has no room for spares: the new rows get
  // fresh storage, which the bound was worked out with.
  if (atBound) rows_.ReleaseSpares();
  if (byMemory > byLimit) leftForMemory_ += byMemory - byLimit;
}

std::size_t TSyslogListModel::LeavingForMemory(std::size_t growth, std::size_t memoryBound) const {
  const std::size_t held = rows_.size();
  if (growth >= memoryBound) return held;
  const std::size_t target = memoryBound - growth;
  // The fewest rows whose leaving brings the storage within the target.
  std::size_t fewest = 0;
  std::size_t most = held;
  while (fewest < most) {
    const std::size_t middle = fewest + (most - fewest) / 2;
    if (rows_.MemoryBytesAfterPopFront(middle) <= target) {
      most = middle;
    } else {
      fewest = middle + 1;
    }
  }
  return fewest;
}

void TSyslogListModel::BeginAppend(std::size_t count) {
  const std::size_t first = rows_.size();
  beginInsertRows(QModelIndex(), AsRow(first), AsRow(first + count - 1));
}

void TSyslogListModel::AppendBatch(const TPackedRows& rows, std::uint32_t maxMsg,
                                   std::size_t memoryBound) {
  if (rows.size() == 0) return;
  const std::size_t skipped = Skipped(rows.size(), maxMsg);
  if (skipped >= rows.size()) {
    MakeRoom(rows.size(), maxMsg, memoryBound, {});
    return;
  }
  MakeRoom(rows.size(), maxMsg, memoryBound, RoomFor(rows, skipped));
  // Worked out again: the removal may have freed the newest chunk.
  rows_.Reserve(RoomFor(rows, skipped));
  BeginAppend(rows.size() - skipped);
  rows_.Append(rows, skipped, rows.size() - skipped);
  endInsertRows();
}

void TSyslogListModel::TrimList(std::uint32_t maxMsg) {
  if (rows_.size() <= maxMsg) return;
  const std::size_t leaving = rows_.size() - maxMsg;
  if (leaving <= maxMsg) {
    RemoveFront(leaving);
    return;
  }
  // Most rows go (a limit lowered far): views rebuild from the few that stay
  // faster than they shift what they hold for every row that leaves.
  beginResetModel();
  rows_.PopFront(leaving);
  endResetModel();
}

void TSyslogListModel::Clear() {
  if (rows_.empty()) return;
  // A reset, not a removal: views then drop what they hold for every row at
  // once instead of shifting it, which counts with a million rows.
  beginResetModel();
  rows_.Clear();
  endResetModel();
}

void TSyslogListModel::TrimToMemory(std::size_t bytes) {
  if (rows_.MemoryBytes() <= bytes) return;
  // A list at its memory bound has no room for spares; freed first, they do
  // not count as rows' storage that the oldest rows would have to make up for.
  rows_.ReleaseSpares();
  // Storage goes by whole chunks, so the first removal, of what the excess
  // holds on average, may leave part of a chunk to go by a second one.
  while (!rows_.empty() && rows_.MemoryBytes() > bytes) {
    const std::size_t held = rows_.MemoryBytes();
    const std::size_t perRow = std::max<std::size_t>(1, held / rows_.size());
    const std::size_t leaving = std::min((held - bytes) / perRow + 1, rows_.size());
    RemoveFront(leaving);
    rows_.ReleaseSpares();
    leftForMemory_ += leaving;
  }
}

void TSyslogListModel::RemoveFront(std::size_t count) {
  if (count == 0) return;
  beginRemoveRows(QModelIndex(), 0, AsRow(count - 1));
  rows_.PopFront(count);
  endRemoveRows();
}

TRowText TSyslogListModel::Text(std::size_t row, int column) const {
  if (row >= rows_.size()) throw std::out_of_range("TSyslogListModel::Text: row");
  if (column < 0 || column >= TSyslogRow::TextCount)
    throw std::out_of_range("TSyslogListModel::Text: column");
  return rows_.Text(row, column);
}

int TSyslogListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : AsRow(rows_.size());
}

int TSyslogListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TSyslogListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  // Converted when shown: only the visible cells pay for it.
  return TextFromBytes(Text(static_cast<std::size_t>(index.row()), index.column()));
}

QVariant TSyslogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  const std::string_view caption = Captions[static_cast<std::size_t>(section)];
  return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
}

Qt::ItemFlags TSyslogListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
