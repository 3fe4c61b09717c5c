// A new filter tested in steps on a clock the test drives: each step keeps
// its budget, the bar shows the share tested, and closing the bar or clearing
// the list in the middle ends the testing at once.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "FilterBar.h"
#include "ListFilterControl.h"
#include "PackedBatch.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "TestRow.h"
#include "WaitFor.h"

namespace {

using std::chrono::milliseconds;

// Every third row holds "keep" in its message.
std::deque<TSyslogRow> Rows(std::size_t count) {
  std::deque<TSyslogRow> rows;
  for (std::size_t id = 0; id < count; ++id) {
    rows.push_back(TestRow({.Message = (id % 3 == 0 ? "keep " : "drop ") + std::to_string(id)}));
  }
  return rows;
}

class FilterSteppingTest : public ::testing::Test {
 protected:
  // Each step has 40 chunks of rows before it.
  static constexpr std::size_t kHeld = 40 * TSyslogFilterModel::ChunkRows;
  static constexpr std::size_t kKept = (kHeld + 2) / 3;

  void SetUp() override {
    list.AppendBatch(Packed(Rows(kHeld)), kHeld);
    // Each look at the clock takes one tick of time.
    model.SetClock([this] {
      const auto now = clockNow;
      clockNow += tick;
      return now;
    });
    control.Open();
  }

  // Starts testing "keep" and records the share and the bar's text at every
  // count signal.
  void FilterKeep() {
    QObject::connect(&model, &TSyslogFilterModel::CountsChanged, &model, [this] {
      shares.push_back(model.TestedShare());
      texts.push_back(bar.CountLabel->text());
    });
    bar.SearchField->setText(QStringLiteral("keep"));
    ASSERT_TRUE(model.Testing());
  }

  // Lets every event waiting now be handled, a step queued before included.
  static void HandleWaitingEvents() {
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    ASSERT_TRUE(WaitFor([&handled] { return handled; }));
  }

  static QTableView* Showing(QTableView* view, TSyslogFilterModel* model) {
    view->setModel(model);
    return view;
  }

  std::chrono::steady_clock::time_point clockNow{std::chrono::hours(1)};
  std::chrono::steady_clock::duration tick{milliseconds(1)};
  TSyslogListModel list;
  TSyslogFilterModel model{&list};
  QTableView view;
  TFilterBar bar;
  TListFilterControl control{&bar, &model, Showing(&view, &model)};
  std::vector<double> shares;
  std::vector<QString> texts;
};

}  // namespace

TEST_F(FilterSteppingTest, EachStepEndsAtItsBudgetAndTheBarShowsTheShareTested) {
  FilterKeep();
  ASSERT_TRUE(WaitFor([this] { return !model.Testing(); }));
  // The first step may use the whole budget of 8 ticks, a chunk per tick;
  // each later one loses the tick that passed between its queueing and its
  // start. Nothing is shown before the end: 250 ms never pass.
  const std::vector<double> expectedShares = {8 / 40.0,  15 / 40.0, 22 / 40.0,
                                              29 / 40.0, 36 / 40.0, 1.0};
  const std::vector<QString> expectedTexts = {QStringLiteral("0 von 81920 Meldungen, 20 % geprüft"),
                                              QStringLiteral("0 von 81920 Meldungen, 37 % geprüft"),
                                              QStringLiteral("0 von 81920 Meldungen, 55 % geprüft"),
                                              QStringLiteral("0 von 81920 Meldungen, 72 % geprüft"),
                                              QStringLiteral("0 von 81920 Meldungen, 90 % geprüft"),
                                              QStringLiteral("27307 von 81920 Meldungen")};
  EXPECT_EQ(shares, expectedShares);
  EXPECT_EQ(texts, expectedTexts);
  EXPECT_EQ(model.ShownCount(), kKept);
}

TEST_F(FilterSteppingTest, AStepQueuedBehindLongWorkStillTestsItsLeastShare) {
  FilterKeep();
  ASSERT_EQ(shares, std::vector<double>{8 / 40.0});
  // The event loop is busy for 20 ms before the next step: 2 ms remain.
  clockNow += milliseconds(20);
  QSignalSpy counts(&model, &TSyslogFilterModel::CountsChanged);
  ASSERT_TRUE(counts.wait());
  EXPECT_EQ(shares.at(1), 10 / 40.0);
}

TEST_F(FilterSteppingTest, ClosingTheBarMidwayShowsEveryRowAtOnceAndEndsTheCounts) {
  FilterKeep();
  QTest::keyClick(&bar, Qt::Key_Escape);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_FALSE(model.Filtering());
  EXPECT_EQ(model.rowCount(), static_cast<int>(kHeld));
  QSignalSpy counts(&model, &TSyslogFilterModel::CountsChanged);
  HandleWaitingEvents();
  EXPECT_EQ(counts.count(), 0);
  EXPECT_EQ(model.rowCount(), static_cast<int>(kHeld));
}

TEST_F(FilterSteppingTest, ClearingTheListMidwayShowsItEmptyAtOnceAndEndsTheCounts) {
  FilterKeep();
  list.Clear();
  EXPECT_TRUE(model.Filtering());
  EXPECT_FALSE(model.Testing());
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(bar.CountLabel->text(), QStringLiteral("0 von 0 Meldungen"));
  QSignalSpy counts(&model, &TSyslogFilterModel::CountsChanged);
  HandleWaitingEvents();
  EXPECT_EQ(counts.count(), 0);
  EXPECT_EQ(model.rowCount(), 0);
}
