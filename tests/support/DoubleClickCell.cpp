#include "DoubleClickCell.h"

#include <QAbstractItemView>
#include <QTest>

#include "WaitFor.h"

bool DoubleClickCell(QAbstractItemView& view, int row, int column) {
  const auto centre = [&] { return view.visualRect(view.model()->index(row, column)).center(); };
  if (!WaitFor([&] { return view.viewport()->rect().contains(centre()); })) return false;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre());
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre());
  return true;
}
