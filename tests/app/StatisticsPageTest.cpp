// The page "Statistik" of the real window on the offscreen platform, fed by
// real datagrams on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "ConditionChips.h"
#include "DoubleClickCell.h"
#include "FilterBar.h"
#include "IdSyslogVocabulary.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "RowFilter.h"
#include "StatisticsPage.h"
#include "SyslogFilterModel.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

class StatisticsPageTest : public WindowTest {
 protected:
  void ShowPage() { window->PageControl->setCurrentWidget(window->TS_Stats); }
  void ShowList() { window->PageControl->setCurrentWidget(window->TS_Syslog); }
  TStatisticsPage& Page() { return *window->TS_Stats; }

  QString SenderCell(int row, int column) {
    const QTableWidgetItem* item = Page().TV_Senders->item(row, column);
    return item != nullptr ? item->text() : QString();
  }
  QString SeverityCell(int row, int column) {
    const QTableWidgetItem* item = Page().TV_Severities->item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  // `count` datagrams from `host` at priority `pri`.
  void SendFrom(const std::string& host, int pri, int count) {
    for (int i = 0; i < count; ++i) {
      Send("<" + std::to_string(pri) + ">Oct 11 22:14:15 " + host + " app: " + std::to_string(i));
    }
  }
};

TEST_F(StatisticsPageTest, ThePageFollowsTheTwoStoredOnesAndTheWindowOpensOnTheList) {
  Open();
  ASSERT_EQ(window->PageControl->count(), 3);
  EXPECT_EQ(window->PageControl->tabText(2), QStringLiteral("Statistik"));
  EXPECT_EQ(window->PageControl->widget(2), window->TS_Stats);
  EXPECT_EQ(window->PageControl->currentWidget(), window->TS_Syslog);
  EXPECT_EQ(Page().RefreshCount(), 0u);
}

// Every message counts, also those the row limit removed from the list.
TEST_F(StatisticsPageTest, TheFiguresCountAKnownStreamBySeverityAndSender) {
  Open();
  window->Messages->SetMaxMsg(5);
  SendFrom("alpha", 11, 12);  // user.err
  SendFrom("gamma", 14, 10);  // user.info
  SendFrom("beta", 12, 8);    // user.warning
  ASSERT_TRUE(WaitForCount(30));
  EXPECT_EQ(RowCount(), 5);
  ShowPage();
  EXPECT_EQ(Page().LB_Total->text(), QStringLiteral("30"));
  // Severity as the list's column shows it, count, share.
  const QString severities[8][2] = {{QStringLiteral("0"), QStringLiteral("0,0 %")},
                                    {QStringLiteral("0"), QStringLiteral("0,0 %")},
                                    {QStringLiteral("0"), QStringLiteral("0,0 %")},
                                    {QStringLiteral("12"), QStringLiteral("40,0 %")},
                                    {QStringLiteral("8"), QStringLiteral("26,7 %")},
                                    {QStringLiteral("0"), QStringLiteral("0,0 %")},
                                    {QStringLiteral("10"), QStringLiteral("33,3 %")},
                                    {QStringLiteral("0"), QStringLiteral("0,0 %")}};
  ASSERT_EQ(Page().TV_Severities->rowCount(), 8);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(SeverityCell(row, 0),
              QString::fromLatin1(SeverityText(static_cast<TIdSyslogSeverity>(row))));
    EXPECT_EQ(SeverityCell(row, 1), severities[row][0]) << row;
    EXPECT_EQ(SeverityCell(row, 2), severities[row][1]) << row;
  }
  const QString senders[3][4] = {{QStringLiteral("alpha"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("12"), QStringLiteral("40,0 %")},
                                 {QStringLiteral("gamma"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("10"), QStringLiteral("33,3 %")},
                                 {QStringLiteral("beta"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("8"), QStringLiteral("26,7 %")}};
  ASSERT_EQ(Page().TV_Senders->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(SenderCell(row, column), senders[row][column]) << row << " " << column;
    }
    // The time of the last message, as the list shows times of reception.
    EXPECT_FALSE(SenderCell(row, 4).isEmpty());
  }
  EXPECT_FALSE(Page().LB_SenderAccuracy->isVisible());
}

TEST_F(StatisticsPageTest, FiguresAreTakenAtMostOnceASecondAndNeverWhileThePageIsHidden) {
  Open();
  SendFrom("alpha", 14, 3);
  ASSERT_TRUE(WaitForCount(3));
  QTest::qWait(1200);
  EXPECT_EQ(Page().RefreshCount(), 0u);
  ShowPage();
  QElapsedTimer shownFor;
  shownFor.start();
  EXPECT_EQ(Page().RefreshCount(), 1u);
  // Back and forth at once: the figures are not a second old.
  ShowList();
  ShowPage();
  EXPECT_EQ(Page().RefreshCount(), 1u);
  ASSERT_TRUE(WaitFor([&] { return Page().RefreshCount() >= 3; }));
  const std::uint64_t shown = Page().RefreshCount();
  EXPECT_LE(shown, 2 + static_cast<std::uint64_t>(shownFor.elapsed()) / 1000);
  ShowList();
  SendFrom("alpha", 14, 3);
  ASSERT_TRUE(WaitForCount(6));
  QTest::qWait(1500);
  EXPECT_EQ(Page().RefreshCount(), shown);
  EXPECT_EQ(Page().LB_Total->text(), QStringLiteral("3"));
  ShowPage();
  EXPECT_EQ(Page().LB_Total->text(), QStringLiteral("6"));
}

// While the page stays in sight the figures are taken once a second, not
// more often: a slow machine only takes them less often.
TEST_F(StatisticsPageTest, WhileShownTheFiguresAreTakenNoMoreThanOnceASecond) {
  Open();
  ShowPage();
  QElapsedTimer shownFor;
  shownFor.start();
  QTest::qWait(3500);
  EXPECT_GE(Page().RefreshCount(), 1u);
  EXPECT_LE(Page().RefreshCount(), 2 + static_cast<std::uint64_t>(shownFor.elapsed()) / 1000);
}

TEST_F(StatisticsPageTest, ClearingTheMessagesStartsTheCountsOver) {
  Open();
  SendFrom("alpha", 11, 4);
  ASSERT_TRUE(WaitForCount(4));
  {
    ModalAnswer question(ModalAnswer::ClickButton(QStringLiteral("&Nein")));
    window->Action_Clear->trigger();
    ASSERT_TRUE(question.Answered());
  }
  ShowPage();
  EXPECT_EQ(Page().LB_Total->text(), QStringLiteral("4"));
  {
    ModalAnswer question(ModalAnswer::ClickButton(QStringLiteral("&Ja")));
    window->Action_Clear->trigger();
    ASSERT_TRUE(question.Answered());
  }
  Page().Refresh();
  EXPECT_EQ(Page().LB_Total->text(), QStringLiteral("0"));
  EXPECT_EQ(Page().TV_Senders->rowCount(), 0);
  EXPECT_EQ(SeverityCell(3, 1), QStringLiteral("0"));
  SendFrom("beta", 12, 2);
  ASSERT_TRUE(WaitForCount(6));
  Page().Refresh();
  EXPECT_EQ(Page().LB_Total->text(), QStringLiteral("2"));
  EXPECT_EQ(SenderCell(0, 0), QStringLiteral("beta"));
  // The status bar keeps counting across a clearing, as before.
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 6"));
}

// A double click on a sender or a severity shows the list with that filter
// in the bar: only that sender's rows, or only that severity's. A sender
// without a host name is one too: not every row of its peer.
TEST_F(StatisticsPageTest, ADoubleClickOnASenderOrASeverityFiltersTheListByIt) {
  Open();
  SendFrom("alpha", 11, 3);  // user.err
  SendFrom("beta", 12, 5);   // user.warning
  SendFrom("alphabet", 11, 2);
  SendFrom("", 12, 1);  // no host name: the time stamp's space twice
  ASSERT_TRUE(WaitForCount(11));
  ShowPage();
  struct Case {
    QTableWidget* table;
    int row;
    std::vector<TColumnCondition> conditions;
    int rows;
  };
  const Case cases[] = {
      {Page().TV_Senders,
       0,
       {{1, QStringLiteral("127.0.0.1"), true}, {2, QStringLiteral("beta"), true}},
       5},
      {Page().TV_Senders,
       1,
       {{1, QStringLiteral("127.0.0.1"), true}, {2, QStringLiteral("alpha"), true}},
       3},
      {Page().TV_Senders, 3, {{1, QStringLiteral("127.0.0.1"), true}, {2, QString(), true}}, 1},
      {Page().TV_Severities, 3, {{5, QString::fromLatin1(SeverityText(slError)), true}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Each case on its own: the conditions of the one before go.
    while (!window->FilterBar->Conditions().empty()) {
      ASSERT_TRUE(RemoveConditionChip(*window->FilterBar));
    }
    ShowPage();
    ASSERT_TRUE(DoubleClickCell(*c.table, c.row, 1));
    EXPECT_EQ(window->PageControl->currentWidget(), window->TS_Syslog);
    EXPECT_TRUE(window->FilterBar->isVisible());
    EXPECT_EQ(window->FilterBar->Conditions(), c.conditions);
    const TSyslogFilterModel& shown = *window->ShownMessages;
    ASSERT_TRUE(WaitFor([&] { return !shown.Testing() && RowCount() == c.rows; })) << RowCount();
  }
}

// The statistics count a host name by its first 255 bytes: the page shows
// the start of the host name as the list shows it, never a broken character,
// and a double click on the sender filters by its peer, so that its rows show.
// A host name's bytes above ASCII are "?" by then, so a cut inside a UTF-8
// character falls between two of those.
TEST_F(StatisticsPageTest, ADoubleClickOnASenderWithAnOverlongHostNameShowsItsRows) {
  const std::string start(TSenderCounter::MaxHostBytes - 1, 'h');
  const struct {
    std::string host;
    QString shown;
  } cases[] = {
      {std::string(300, 'h'), QString(255, QChar(u'h'))},
      {start + "\xC3\xBC" + std::string(45, 'x'),
       QString::fromStdString(start) + QChar(u'?')},  // "ü" across the cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.size());
    window.reset();
    Open();
    SendFrom(c.host, 11, 3);
    ASSERT_TRUE(WaitForCount(3));
    ShowPage();
    ASSERT_EQ(Page().TV_Senders->rowCount(), 1);
    EXPECT_EQ(SenderCell(0, 0).toStdString(), c.shown.toStdString());
    EXPECT_TRUE(Cell(0, 2).startsWith(SenderCell(0, 0))) << Cell(0, 2).toStdString();
    ASSERT_TRUE(DoubleClickCell(*Page().TV_Senders, 0, 1));
    EXPECT_EQ(window->PageControl->currentWidget(), window->TS_Syslog);
    EXPECT_EQ(window->FilterBar->Conditions(),
              (std::vector<TColumnCondition>{{1, QStringLiteral("127.0.0.1"), true}}));
    const TSyslogFilterModel& shown = *window->ShownMessages;
    ASSERT_TRUE(WaitFor([&] { return !shown.Testing() && RowCount() == 3; })) << RowCount();
  }
}

// Beyond 10,000 senders the counts may be too high, and the page says by how
// much: here by the one message of the sender that was replaced.
TEST_F(StatisticsPageTest, MoreSendersThanCountedExactlyShowHowExactTheCountsAre) {
  Open();
  ShowPage();
  for (std::size_t i = 0; i <= TSenderCounter::DefaultCapacity; ++i) {
    window->Statistics->Count(6, "host" + std::to_string(i), "192.0.2.1", 0);
  }
  Page().Refresh();
  EXPECT_TRUE(Page().LB_SenderAccuracy->isVisible());
  EXPECT_EQ(Page().LB_SenderAccuracy->text(),
            QStringLiteral("Mehr als 10.000 Absender: jede Anzahl kann um bis zu 1 zu hoch sein."));
}

}  // namespace
