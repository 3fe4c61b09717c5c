#pragma once

#include <QAbstractTableModel>

// The rows of a model as the sections of a table view's vertical header, for
// rows of one fixed height. A header walks every section it holds whenever
// sections are removed, so rows leaving the front of a full list would cost
// as much as the list is long. Here the header sees only the change in the
// number of rows: when rows arrive, or at the next pass of the event loop
// when rows left and none arrived. Since every row is as high as any other,
// which rows the header holds does not matter. Main thread only; `rows` must
// outlive this model.
class TRowSections : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TRowSections(QAbstractItemModel* rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  // Brings the number of sections to the number of rows.
  void Settle();
  void SettleLater();

  QAbstractItemModel* rows_;
  int count_ = 0;
  bool settling_ = false;
};
