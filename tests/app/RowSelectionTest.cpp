// What becomes of the selected row while rows leave the front under a flood,
// and while a new filter is still being tested, on the real view and models.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FilterBar.h"
#include "ListFilterControl.h"
#include "PackedBatch.h"
#include "RowFilter.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "SyslogListView.h"
#include "TestRow.h"
#include "WaitFor.h"

namespace {

constexpr std::uint32_t kLimit = 100;

std::vector<TSyslogRow> Rows(int first, int count, const std::string& host = "host") {
  std::vector<TSyslogRow> rows;
  for (int i = first; i < first + count; ++i) {
    rows.push_back(TestRow({.Peer = "192.0.2.7", .Host = host, .Message = std::to_string(i)}));
  }
  return rows;
}

// The message of the selected row; empty when none is selected.
QString SelectedMessage(const QAbstractItemView& view) {
  const QModelIndexList rows = view.selectionModel()->selectedRows(TSyslogListModel::MessageColumn);
  return rows.size() == 1 ? rows.front().data().toString() : QString();
}

void Select(QAbstractItemView& view, int row) {
  view.selectionModel()->setCurrentIndex(
      view.model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

// A selected row that leaves the front takes its selection and the current
// row with it; neither moves on to the next oldest row, which under a flood
// would pin them to the front. A selected row that stays keeps them.
TEST(RowSelectionTest, ASelectedRowLeavingTheFrontLeavesNothingSelected) {
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered);
    TSyslogListModel model;
    TSyslogFilterModel shown(&model);
    auto view = std::make_unique<TSyslogListView>(&shown);
    if (filtered) {
      TFilterSettings settings;
      settings.Text = QStringLiteral("host");
      shown.SetFilter(std::make_shared<TRowFilter>(settings));
    }
    view->resize(900, 400);
    view->show();
    model.AppendBatch(Packed(Rows(0, kLimit)), kLimit);
    ASSERT_EQ(view->model()->rowCount(), static_cast<int>(kLimit));

    Select(*view, 50);
    model.AppendBatch(Packed(Rows(100, 10)), kLimit);  // rows 0 to 9 leave
    EXPECT_EQ(SelectedMessage(*view), QStringLiteral("50"));
    EXPECT_EQ(view->currentIndex().row(), 40);

    Select(*view, 3);
    for (int flood = 110; flood < 200; flood += 10) {
      model.AppendBatch(Packed(Rows(flood, 10)), kLimit);
      EXPECT_EQ(SelectedMessage(*view), QString()) << flood;
      EXPECT_FALSE(view->currentIndex().isValid()) << flood;
    }
  }
}

// After a change of the filter the selected row is selected again once it
// has been tested; a row the user chooses meanwhile is not taken from them.
TEST(RowSelectionTest, ARowChosenWhileTheFilterIsTestedStaysSelected) {
  TSyslogListModel model;
  TSyslogFilterModel shown(&model);
  TSyslogListView view(&shown);
  TFilterBar bar;
  TListFilterControl control(&bar, &shown, &view);
  view.resize(900, 400);
  view.show();
  bar.show();
  // Rows of "keep" first and last; an expression that is tested column by
  // column, so that the rows between take many steps.
  constexpr int kRows = 200000;
  model.AppendBatch(Packed(Rows(0, 1, "keep")), UINT32_MAX);
  for (int first = 1; first < kRows - 1; first += 10000) {
    model.AppendBatch(Packed(Rows(first, std::min(10000, kRows - 1 - first), "other")), UINT32_MAX);
  }
  model.AppendBatch(Packed(Rows(kRows - 1, 1, "keep")), UINT32_MAX);
  Select(view, kRows - 1);
  bar.RegularExpressionBox->setChecked(true);
  bar.SearchField->setText(QStringLiteral("(?=keep)keep"));
  // The event loop busy with other work between the steps, until the first
  // rows found are shown.
  while (view.model()->rowCount() == 0 && shown.Testing()) {
    QThread::msleep(30);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(shown.Testing());
  ASSERT_EQ(SelectedMessage(view), QString());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.visualRect(view.model()->index(0, 0)).center());
  ASSERT_EQ(SelectedMessage(view), QStringLiteral("0"));

  ASSERT_TRUE(WaitFor([&] { return !shown.Testing(); }, 60000));
  ASSERT_EQ(view.model()->rowCount(), 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(SelectedMessage(view), QStringLiteral("0"));
}
