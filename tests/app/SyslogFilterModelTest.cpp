// The filtered rows of the message list: live under arrivals and trimming,
// tested anew in steps when the filter changes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "PackedBatch.h"
#include "RowFilter.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "TestRow.h"
#include "WaitFor.h"

namespace {

// Every third row holds "keep" in its message, every fifth is an error.
TSyslogRow Row(std::uint64_t id) {
  TestRowTexts texts{.Message = (id % 3 == 0 ? "keep " : "drop ") + std::to_string(id)};
  if (id % 5 == 0) texts.Severity = "Error: error conditions";
  return TestRow(std::move(texts));
}

std::deque<TSyslogRow> Rows(std::uint64_t first, std::uint64_t count) {
  std::deque<TSyslogRow> rows;
  for (std::uint64_t i = 0; i < count; ++i) rows.push_back(Row(first + i));
  return rows;
}

std::shared_ptr<TRowFilter> Filter(const char* text, bool invert = false) {
  TFilterSettings settings;
  settings.Text = QString::fromLatin1(text);
  settings.Invert = invert;
  return std::make_shared<TRowFilter>(settings);
}

class SyslogFilterModelTest : public ::testing::Test {
 protected:
  void Append(std::uint64_t count, std::uint32_t maxMsg) {
    model.AppendBatch(Packed(Rows(next, count)), maxMsg);
    next += count;
  }

  // The message texts shown, in order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (int row = 0; row < filtered.rowCount(); ++row) {
      texts.push_back(filtered.data(filtered.index(row, 6)).toString().toStdString());
    }
    return texts;
  }

  // What a filter passing `wanted` rows must show: those of the list, in order.
  template <typename Wanted>
  std::vector<std::string> Expected(Wanted wanted) const {
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < model.RowCount(); ++row) {
      const std::string& text = model.Text(row, 6);
      if (wanted(text)) texts.push_back(text);
    }
    return texts;
  }

  static bool Kept(const std::string& text) { return text.rfind("keep", 0) == 0; }

  TSyslogListModel model;
  TSyslogFilterModel filtered{&model};
  QAbstractItemModelTester tester{&filtered, QAbstractItemModelTester::FailureReportingMode::Fatal};
  std::uint64_t next = 0;
};

}  // namespace

TEST_F(SyslogFilterModelTest, WithoutAFilterShowsEveryRowAsTheListHoldsIt) {
  Append(30, 20);
  EXPECT_FALSE(filtered.Filtering());
  EXPECT_EQ(Shown(), Expected([](const std::string&) { return true; }));
  EXPECT_EQ(filtered.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Message"));
  EXPECT_EQ(filtered.data(filtered.index(0, 5), TSyslogFilterModel::SeverityRole).toInt(), 3);
  EXPECT_EQ(filtered.data(filtered.index(1, 5), TSyslogFilterModel::SeverityRole).toInt(), 5);
  // A filter that filters nothing leaves the rows passing through.
  filtered.SetFilter(Filter(""));
  EXPECT_FALSE(filtered.Filtering());
}

TEST_F(SyslogFilterModelTest, ArrivingRowsAreShownAtTheEndAndTrimmedOnesLeave) {
  Append(10, 20);
  filtered.SetFilter(Filter("KEEP"));
  ASSERT_FALSE(filtered.Testing());
  EXPECT_EQ(Shown(), Expected(Kept));
  struct Step {
    std::uint64_t count;
    std::uint32_t maxMsg;
  } const steps[] = {{1, 20}, {2, 20}, {15, 20}, {1, 20}, {40, 20}, {7, 5}, {3, 0}, {9, 12}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.count << " rows, limit " << step.maxMsg);
    Append(step.count, step.maxMsg);
    EXPECT_EQ(Shown(), Expected(Kept));
    EXPECT_EQ(filtered.ShownCount(), Expected(Kept).size());
    EXPECT_EQ(filtered.HeldCount(), model.RowCount());
  }
  model.TrimList(2);
  EXPECT_EQ(Shown(), Expected(Kept));
  model.Clear();
  EXPECT_EQ(filtered.rowCount(), 0);
  Append(4, 20);
  EXPECT_EQ(Shown(), Expected(Kept));

  filtered.SetFilter(Filter("keep", true));
  EXPECT_EQ(Shown(), Expected([](const std::string& text) { return !Kept(text); }));
  filtered.SetFilter(nullptr);
  EXPECT_EQ(Shown(), Expected([](const std::string&) { return true; }));
}

TEST_F(SyslogFilterModelTest, ANewFilterIsTestedInStepsWhileRowsComeAndGo) {
  // Enough rows that testing them takes more than one step on any machine
  // is not assumed: whether in one step or many, the outcome must be exact.
  Append(60000, 60000);
  filtered.SetFilter(Filter("drop 1"));
  EXPECT_GE(filtered.TestedShare(), 0.0);
  EXPECT_LE(filtered.TestedShare(), 1.0);
  // Cancelled by the next change, whatever it had tested.
  filtered.SetFilter(Filter("keep"));
  Append(5000, 60000);  // rows leave the front and arrive while it runs
  model.TrimList(50000);
  ASSERT_TRUE(WaitFor([&] { return !filtered.Testing(); }, 60000));
  EXPECT_EQ(filtered.TestedShare(), 1.0);
  EXPECT_EQ(Shown(), Expected(Kept));
}

TEST_F(SyslogFilterModelTest, TestingAllNowLeavesNothingWaiting) {
  Append(60000, 60000);
  filtered.SetFilter(Filter("keep"));
  filtered.TestAllNow();
  EXPECT_FALSE(filtered.Testing());
  EXPECT_EQ(Shown(), Expected(Kept));
}

TEST_F(SyslogFilterModelTest, SerialsFollowARowWhileItIsHeld) {
  Append(10, 20);
  const std::uint64_t sixth = filtered.SerialOfListRow(6);  // "keep 6"
  filtered.SetFilter(Filter("keep"));
  EXPECT_EQ(filtered.RowOfSerial(sixth), 2);  // keep 0, 3, 6
  EXPECT_EQ(filtered.RowOfSerial(filtered.SerialOfListRow(7)), -1);
  Append(5, 8);  // 7 rows leave the front: keep 0, 3 and 6 among them
  EXPECT_EQ(filtered.RowOfSerial(sixth), -1);
  EXPECT_TRUE(filtered.Decided(sixth));
  EXPECT_EQ(filtered.ListRow(0), 2u);  // "keep 9"
}
