/*
 * Mirrors the source model's row count in count_ and announces only the difference, at the end of
 * the sections. Insertions and layout changes settle at once, removals through a queued call, and
 * a reset is passed on with a fresh count.
 */
#include "RowSections.h"

#include <QMetaObject>

TRowSections::TRowSections(QAbstractItemModel* rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), count_(rows->rowCount()) {
  connect(rows_, &QAbstractItemModel::rowsInserted, this, &TRowSections::Settle);
  connect(rows_, &QAbstractItemModel::rowsRemoved, this, &TRowSections::SettleLater);
  connect(rows_, &QAbstractItemModel::layoutChanged, this, &TRowSections::Settle);
  connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this, &TRowSections::beginResetModel);
  connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
    count_ = rows_->rowCount();
    endResetModel();
  });
}

int TRowSections::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

int TRowSections::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant TRowSections::data(const QModelIndex& /*index*/, int /*role*/) const { return {}; }

QVariant TRowSections::headerData(int section, Qt::Orientation orientation, int role) const {
  return rows_->headerData(section, orientation, role);
}

void TRowSections::Settle() {
  const int rows = rows_->rowCount();
  if (rows > count_) {
    // Growing from 100 to 103 rows announces sections 100 to 102, wherever the source inserted
    // them.
    beginInsertRows(QModelIndex(), count_, rows - 1);
    count_ = rows;
    endInsertRows();
  } else if (rows < count_) {
    beginRemoveRows(QModelIndex(), rows, count_ - 1);
    count_ = rows;
    endRemoveRows();
  }
}

void TRowSections::SettleLater() {
  // Removals before the queued call runs share it; if an insertion settles the net change first,
  // the call may find equal counts and do nothing.
  if (settling_) return;
  settling_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        settling_ = false;
        Settle();
      },
      Qt::QueuedConnection);
}
