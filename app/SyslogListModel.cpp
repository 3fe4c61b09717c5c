#include "SyslogListModel.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "TextFromBytes.h"

namespace {

int AsRow(std::size_t row) { return static_cast<int>(std::min<std::size_t>(row, INT_MAX)); }

}  // namespace

TSyslogListModel::TSyslogListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSyslogListModel::AppendBatch(std::deque<TSyslogRow>& rows, std::uint32_t maxMsg) {
  if (rows.empty()) return;
  const std::size_t held = rows_.size();
  const std::size_t total = held + rows.size();
  const std::size_t leaving = total - std::min<std::size_t>(total, maxMsg);
  const std::size_t oldLeaving = std::min(leaving, held);
  const std::size_t newSkipped = leaving - oldLeaving;
  RemoveFront(oldLeaving);
  const std::size_t inserted = rows.size() - newSkipped;
  if (inserted == 0) return;
  const std::size_t first = rows_.size();
  beginInsertRows(QModelIndex(), AsRow(first), AsRow(first + inserted - 1));
  const auto from = rows.begin() + static_cast<std::ptrdiff_t>(newSkipped);
  rows_.insert(rows_.end(), std::make_move_iterator(from), std::make_move_iterator(rows.end()));
  endInsertRows();
}

void TSyslogListModel::TrimList(std::uint32_t maxMsg) {
  if (rows_.size() > maxMsg) RemoveFront(rows_.size() - maxMsg);
}

void TSyslogListModel::Clear() { RemoveFront(rows_.size()); }

void TSyslogListModel::RemoveFront(std::size_t count) {
  if (count == 0) return;
  beginRemoveRows(QModelIndex(), 0, AsRow(count - 1));
  rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(count));
  endRemoveRows();
}

const std::string& TSyslogListModel::Text(std::size_t row, int column) const {
  return rows_.at(row).Texts.at(static_cast<std::size_t>(column));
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
