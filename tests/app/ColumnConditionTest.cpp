// Column conditions: "only rows with this value" and "hide rows with this
// value", in the row filter and in the filter bar of the real window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "ConditionChips.h"
#include "FilterBar.h"
#include "IdSysLogServer.h"
#include "ListFilterControl.h"
#include "MessageList.h"
#include "PackedBatch.h"
#include "RowFilter.h"
#include "SyslogListModel.h"
#include "SyslogListView.h"
#include "TestRow.h"
#include "WindowTest.h"

namespace {

// The severity is stored as its full text, so a condition on it has to give all of it, such as
// "Error: error conditions", and not just "Error".
TSyslogRow Row(std::string peer, std::string host, TIdSyslogSeverity severity,
               std::string message) {
  return TestRow({.Date = "3/5/24 10:00:00 am",
                  .Peer = std::move(peer),
                  .Host = std::move(host),
                  .Severity = SeverityText(severity),
                  .Message = std::move(message)});
}

using Rows = std::vector<std::size_t>;

// The last field tells the two kinds apart: true keeps only rows with the value, false hides them.
TColumnCondition Keep(int column, const char* utf8) {
  return {column, QString::fromUtf8(utf8), true};
}

TColumnCondition Hide(int column, const char* utf8) {
  return {column, QString::fromUtf8(utf8), false};
}

// With an empty text the conditions alone decide which rows pass.
TFilterSettings With(std::vector<TColumnCondition> conditions, const char* text = "",
                     bool regex = false) {
  TFilterSettings settings;
  settings.Text = QString::fromUtf8(text);
  settings.RegularExpression = regex;
  settings.Conditions = std::move(conditions);
  return settings;
}

// Zero-based column indexes, the same for conditions, for Cell and for the filter control. 6 is
// the last column, which is why 7 serves below as one that does not exist.
constexpr int kPeer = 1;
constexpr int kHost = 2;
constexpr int kSeverity = 5;
constexpr int kMessage = 6;

}  // namespace

// Each case lists the indexes of the rows that must pass, counted from 0 in the order of the rows
// below.
TEST(ColumnConditions, LetThroughTheRowsWithOrWithoutTheValue) {
  const std::deque<TSyslogRow> rows{
      Row("192.0.2.7", "alpha", slError, "disk failure"),
      Row("192.0.2.8", "beta", slInformational,
          "Gr\xC3\xB6\xC3\x9F"
          "e"),  // UTF-8
      Row("192.0.2.70", "alpha2", slWarning,
          "Gr\xF6\xDF"
          "e"),  // Windows-1252
      Row("10.0.0.1", "ALPHA", slEmergency, "kernel panic"),
      Row("192.0.2.7", "alpha", slDebug, ""),
  };
  TSyslogListModel model;
  model.AppendBatch(Packed(rows), 1000);
  const auto passing = [&](const TFilterSettings& settings) {
    Rows result;
    // A new filter for every call, so no case can see the settings of another.
    TRowFilter(settings).Select(model, 0, model.RowCount(), result);
    return result;
  };
  const struct {
    const char* what;
    TFilterSettings settings;
    Rows expected;
  } cases[] = {
      {"keep a host, whole and with its case", With({Keep(kHost, "alpha")}), {0, 4}},
      {"hide a host", With({Hide(kHost, "alpha")}), {1, 2, 3}},
      {"keep a peer, not its prefix", With({Keep(kPeer, "192.0.2.7")}), {0, 4}},
      {"keep a severity", With({Keep(kSeverity, "Error: error conditions")}), {0}},
      {"hide a severity", With({Hide(kSeverity, "Debug: debug-level messages")}), {0, 1, 2, 3}},
      {"an empty message", With({Keep(kMessage, "")}), {4}},
      {"umlauts sent as UTF-8 and as Windows-1252", With({Keep(kMessage, "Größe")}), {1, 2}},
      {"hide umlauts", With({Hide(kMessage, "Größe")}), {0, 3, 4}},
      {"two kept values of a column: either",
       With({Keep(kHost, "beta"), Keep(kHost, "ALPHA")}),
       {1, 3}},
      {"kept and hidden in two columns",
       With({Keep(kHost, "alpha"), Hide(kSeverity, "Debug: debug-level messages")}),
       {0}},
      {"kept values of two columns: both",
       With({Keep(kHost, "alpha"), Keep(kPeer, "10.0.0.1")}),
       {}},
      {"kept values of a column, added with another column's between",
       With({Keep(kHost, "alpha"), Keep(kPeer, "10.0.0.1"), Keep(kHost, "ALPHA")}),
       {3}},
      {"with a text", With({Hide(kHost, "alpha")}, "a"), {1, 2, 3}},
      {"with a text, none left", With({Keep(kHost, "beta")}, "panic"), {}},
      {"with an expression", With({Keep(kPeer, "192.0.2.7")}, "^disk", true), {0}},
      {"with an invalid expression", With({Keep(kHost, "beta")}, "(", true), {1}},
      {"a column that does not exist is left out",
       With({Keep(9, "x"), Keep(-1, "x")}),
       {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(passing(c.settings), c.expected);
  }
  // A condition alone makes the filter active, without any text and even though the value "x"
  // occurs in no row above.
  EXPECT_TRUE(TRowFilter(With({Hide(kHost, "x")})).Filters());
}

namespace {

class ColumnConditionWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    Open();
    // The server is switched off after opening, so the rows counted in these tests are the ones
    // Add appends.
    window->IdSyslogServer->SetActive(false);
  }

  // Appends straight to the model, below the network code, with the window's own message limit.
  // The peer is the same for every row, so only host, severity and message tell rows apart.
  void Add(const std::string& host, TIdSyslogSeverity severity, const std::string& message) {
    const std::array<TSyslogRow, 1> rows{Row("192.0.2.1", host, severity, message)};
    window->Messages->Model()->AppendBatch(Packed(rows), window->Messages->MaxMsg());
  }

  TFilterBar& Bar() const { return *window->FilterBar; }

  // Looked up anew on every call, so an index always refers to the chips of the current
  // conditions.
  std::vector<QToolButton*> Chips() const { return ConditionChips(Bar()); }

  QStringList ChipTexts() const {
    QStringList texts;
    for (const QToolButton* chip : Chips()) texts << chip->text();
    return texts;
  }
};

}  // namespace

// Five rows arrive in all: web1 "disk full", web2 "disk slow", web1 "login", then web2 and web1
// "disk gone". The counts below follow from which of them meet the conditions and the text at each
// step.
TEST_F(ColumnConditionWindowTest, AConditionOpensTheBarShowsItAndCombinesWithTheText) {
  Add("web1", slError, "disk full");
  Add("web2", slNotice, "disk slow");
  Add("web1", slWarning, "login");
  // Focus is put on the list first, so that the check after the bar opens can tell whether the bar
  // took it.
  window->LV_Syslog->setFocus();
  window->FilterControl()->AddColumnCondition(kHost, QStringLiteral("web1"), true);
  ASSERT_TRUE(Bar().isVisible());
  // The focus stays on the list the user filtered from.
  EXPECT_TRUE(window->LV_Syslog->hasFocus());
  // "disk full" and "login" come from web1. The count label names the shown rows and the total.
  EXPECT_EQ(RowCount(), 2);
  EXPECT_EQ(ChipTexts(), QStringList{QStringLiteral("Hostname = web1")});
  EXPECT_EQ(Bar().CountLabel->text(), QStringLiteral("2 von 3 Meldungen"));

  Bar().SearchField->setText(QStringLiteral("disk"));
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("disk full"));
  // A row that arrives meets the condition too.
  Add("web2", slError, "disk gone");
  // Of the two new rows only this one is from web1, so the count rises from 1 to 2, not to 3.
  Add("web1", slError, "disk gone");
  EXPECT_EQ(RowCount(), 2);

  window->FilterControl()->AddColumnCondition(kSeverity, QStringLiteral("Error: error conditions"),
                                              false);
  EXPECT_EQ(ChipTexts(), QStringList({QStringLiteral("Hostname = web1"),
                                      QStringLiteral("Severity ≠ Error: error conditions")}));
  // Both rows left, "disk full" and "disk gone" from web1, are errors, so hiding errors empties
  // the list.
  EXPECT_EQ(RowCount(), 0);
  // The opposite of a condition replaces it; the same one twice stays one.
  window->FilterControl()->AddColumnCondition(kHost, QStringLiteral("web1"), false);
  // The replaced condition moves to the end: "Hostname = web1" stood first, "Hostname ≠ web1" now
  // stands after the severity.
  window->FilterControl()->AddColumnCondition(kHost, QStringLiteral("web1"), false);
  EXPECT_EQ(ChipTexts(), QStringList({QStringLiteral("Severity ≠ Error: error conditions"),
                                      QStringLiteral("Hostname ≠ web1")}));
  // Of the two web2 rows with "disk", "disk gone" is an error and stays hidden, which leaves "disk
  // slow".
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("disk slow"));

  // Each chip's button removes its condition.
  ASSERT_TRUE(RemoveConditionChip(Bar(), 0));
  // Index 0 was the severity condition; without it the web2 error "disk gone" comes back.
  EXPECT_EQ(ChipTexts(), QStringList{QStringLiteral("Hostname ≠ web1")});
  EXPECT_EQ(RowCount(), 2);
  ASSERT_TRUE(RemoveConditionChip(Bar(), 0));
  EXPECT_TRUE(ChipTexts().isEmpty());
  EXPECT_FALSE(Bar().ConditionsRow->isVisible());
  // Only the text "disk" still filters, and "login" is the one row without it.
  EXPECT_EQ(RowCount(), 4);
  Bar().SearchField->clear();
  EXPECT_EQ(RowCount(), 5);
}

TEST_F(ColumnConditionWindowTest, ClosingTheBarShowsEveryRowAndOpeningItAppliesTheConditions) {
  Add("web1", slError, "a");
  Add("web2", slError, "b");
  window->FilterControl()->AddColumnCondition(kHost, QStringLiteral("web2"), true);
  EXPECT_EQ(RowCount(), 1);
  // Escape in the search field closes the bar. The condition is kept but not applied, so both rows
  // show.
  QTest::keyClick(Bar().SearchField, Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_EQ(RowCount(), 2);
  window->Action_Filter->trigger();
  // The condition on web2 was never entered again, so the bar must have remembered it while
  // closed.
  EXPECT_EQ(RowCount(), 1);
  // A long value shows cut, whole in the tooltip.
  const QString longHost(40, QChar(u'h'));
  window->FilterControl()->AddColumnCondition(kHost, longHost, false);
  ASSERT_EQ(Chips().size(), 2u);
  // The chip text includes the column name and sign, yet is shorter than the 40 characters of the
  // value alone.
  EXPECT_LT(Chips()[1]->text().size(), 40);
  EXPECT_TRUE(Chips()[1]->toolTip().endsWith(longHost));
  // A sender's "&" is no access key, its line break no second line.
  window->FilterControl()->AddColumnCondition(kMessage, QStringLiteral("a&b\nc"), false);
  ASSERT_EQ(Chips().size(), 3u);
  // Qt reads a single "&" in a button text as an access key and "&&" as a plain ampersand. The
  // line break becomes a space, so "a&b\nc" shows as "a&&b c".
  EXPECT_EQ(Chips()[2]->text(), QStringLiteral("Message ≠ a&&b c"));
  // A column the list does not have is no condition.
  window->FilterControl()->AddColumnCondition(7, QStringLiteral("x"), true);
  // Both ends are tried, one past the last column and one before the first. Chips and stored
  // conditions are counted separately, so a condition without a chip would be noticed as well.
  window->FilterControl()->AddColumnCondition(-1, QStringLiteral("x"), true);
  EXPECT_EQ(Chips().size(), 3u);
  EXPECT_EQ(Bar().Conditions().size(), 3u);
}
