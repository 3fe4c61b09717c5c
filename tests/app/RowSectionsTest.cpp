/*
 * Puts a TRowSections on a TSyslogListModel and takes both through arrivals, trims and a clear,
 * comparing their row counts after each step. The steps share one model, so each expected count
 * builds on the step before. Meanwhile a model tester watches the sections and ends the process on
 * inconsistent model behaviour.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <cstdint>
#include <deque>
#include <functional>

#include "PackedBatch.h"
#include "RowSections.h"
#include "SyslogListModel.h"

namespace {

struct Step {
  const char* what;
  std::function<void(TSyslogListModel&)> change;
  int rows;
};

void Append(TSyslogListModel& model, int count, std::uint32_t maxMsg) {
  std::deque<TSyslogRow> rows(static_cast<std::size_t>(count));
  for (TSyslogRow& row : rows) row.Texts[6] = "m";
  model.AppendBatch(Packed(rows), maxMsg);
}

}  // namespace

TEST(RowSectionsTest, CountsTheRowsThroughArrivalsTrimmingAndClearing) {
  TSyslogListModel model;
  TRowSections sections(&model);
  QAbstractItemModelTester tester(&sections, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // With 5 rows present, 3 more under a limit of 5 leave 5; then 4 more under a limit of 8 make 9,
  // so one row leaves.
  const Step steps[] = {
      {"first rows", [](TSyslogListModel& m) { Append(m, 5, 100); }, 5},
      {"full: as many leave as arrive", [](TSyslogListModel& m) { Append(m, 3, 5); }, 5},
      {"more arrive than leave", [](TSyslogListModel& m) { Append(m, 4, 8); }, 8},
      {"rows leave, none arrive", [](TSyslogListModel& m) { m.TrimList(6); }, 6},
      {"most rows leave at once", [](TSyslogListModel& m) { m.TrimList(1); }, 1},
      {"cleared", [](TSyslogListModel& m) { m.Clear(); }, 0},
      {"again", [](TSyslogListModel& m) { Append(m, 2, 100); }, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(model);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), step.rows);
    EXPECT_EQ(sections.rowCount(), step.rows);
  }
}
