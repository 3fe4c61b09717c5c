#include "DoubleClickCell.h"

#include <QAbstractItemView>
#include <QTest>

#include "WaitFor.h"

bool DoubleClickCell(QAbstractItemView& view, int row, int column) {
  const QModelIndex cell = view.model()->index(row, column);
  view.scrollTo(cell);
  const auto centre = [&] { return view.visualRect(cell).center(); };
  if (!WaitFor([&] { return view.viewport()->rect().contains(centre()); })) return false;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre());
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre());
  return true;
}
