#include "DoubleClickCell.h"

#include <QAbstractItemView>
#include <QTest>

#include "WaitFor.h"

bool DoubleClickCell(QAbstractItemView& view, int row, int column) {
  // The part of the cell in sight: a cell wider than the view, as a long
  // host name makes it, shows only in part, and a user clicks that part.
  const auto inSight = [&] {
    const QModelIndex cell = view.model()->index(row, column);
    // Again at each look: a view that fills itself anew may scroll back.
    view.scrollTo(cell);
    return view.visualRect(cell).intersected(view.viewport()->rect());
  };
  if (!WaitFor([&] { return !inSight().isEmpty(); })) return false;
  const QPoint at = inSight().center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
  return true;
}
