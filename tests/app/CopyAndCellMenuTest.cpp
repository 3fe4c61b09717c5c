// Ctrl+C on the list and the context menu of a cell, on the real window.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "DetailPane.h"
#include "FilterBar.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "PackedBatch.h"
#include "StatisticsPage.h"
#include "SyslogFilterModel.h"
#include "SyslogListView.h"
#include "TestRow.h"
#include "UserRegionalFormats.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

class CopyAndCellMenuTest : public WindowTest {
 protected:
  void SetUp() override {
    Open();
    window->IdSyslogServer->SetActive(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }
  void TearDown() override { ReloadUserRegionalFormats(); }

  void Add(const std::string& peer, const std::string& host, TIdSyslogSeverity severity,
           const std::string& message) {
    const std::array<TSyslogRow, 1> rows{TestRow({.Date = "3/5/24 10:00:00 am",
                                                  .Peer = peer,
                                                  .Host = host,
                                                  .Priority = "11",
                                                  .Severity = SeverityText(severity),
                                                  .Message = message})};
    window->Messages->Model()->AppendBatch(Packed(rows), window->Messages->MaxMsg());
  }

  TSyslogListView& View() const { return *window->LV_Syslog; }
  QString Clipboard() const { return QGuiApplication::clipboard()->text(); }

  // Right-clicks the shown cell and chooses `choice` in the menu that opens
  // (none: closes it); returns the menu's texts.
  QStringList RightClick(int row, int column, const QString& choice = QString()) {
    menuTexts_.clear();
    QTimer::singleShot(0, &View(), [this, choice] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (QAction* action : menu->actions()) menuTexts_ << action->text();
      for (QAction* action : menu->actions()) {
        if (action->text() == choice) action->trigger();
      }
      menu->close();
    });
    const QRect cell = View().visualRect(View().model()->index(row, column));
    QTest::mouseClick(View().viewport(), Qt::RightButton, {}, cell.center());
    // The offscreen platform makes no context menu event of the click.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            View().viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(View().viewport(), &event);
    QApplication::processEvents();
    return menuTexts_;
  }

  QStringList menuTexts_;
};

}  // namespace

TEST_F(CopyAndCellMenuTest, CtrlCCopiesTheSelectedRowAsTabSeparatedColumns) {
  Add("192.0.2.1", "web1", slError, "disk full");
  Add("192.0.2.2", "web2", slNotice, "inner\tspace");
  View().setFocus();
  // Nothing selected: nothing copied.
  PressCtrl(Qt::Key_C);
  EXPECT_EQ(Clipboard(), QStringLiteral("before"));

  QTest::mouseClick(View().viewport(), Qt::LeftButton, {},
                    View().visualRect(View().model()->index(1, 2)).center());
  PressCtrl(Qt::Key_C);
  // The sender's tab is written visibly; the tabs between the columns are ours.
  EXPECT_EQ(Clipboard(), QStringLiteral("3/5/24 10:00:00 am\t192.0.2.2\tweb2\t11\t"
                                        "user-level messages\tNotice: normal but significant "
                                        "condition\tinner\\x09space\n"));
  // Selecting stays one row at a time.
  EXPECT_EQ(View().selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(View().selectionBehavior(), QAbstractItemView::SelectRows);

  // Under a filter the shown row is copied, not the list row of its number.
  window->Action_Filter->trigger();
  window->FilterBar->SearchField->setText(QStringLiteral("web2"));
  ASSERT_EQ(RowCount(), 1);
  View().setFocus();
  View().setCurrentIndex(View().model()->index(0, 0));
  PressCtrl(Qt::Key_C);
  EXPECT_TRUE(Clipboard().contains(QStringLiteral("\tweb2\t")));

  // In the search field Ctrl+C copies what is selected there.
  window->FilterBar->SearchField->setFocus();
  window->FilterBar->SearchField->selectAll();
  PressCtrl(Qt::Key_C);
  EXPECT_EQ(Clipboard(), QStringLiteral("web2"));
}

// The copy holds the seven columns as shown, on one line: a tab and a line
// break that a sender put inside its message make no column and no line.
TEST_F(CopyAndCellMenuTest, ARowReceivedOverTheNetworkIsCopiedAsSevenColumnsOnOneLine) {
  SetUserRegionalFormats(RegionalFormats{});
  window->IdSyslogServer->SetActive(true);
  Send("<11>Mar  5 10:00:00 myhost app[7]: ready\tnow\r\nnext line \n");
  ASSERT_TRUE(WaitForCount(1));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 1; }));
  View().setFocus();
  View().setCurrentIndex(View().model()->index(0, 0));
  PressCtrl(Qt::Key_C);
  const std::string copied = Clipboard().toStdString();
  ASSERT_FALSE(copied.empty());
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 1) << copied;
  EXPECT_EQ(copied.back(), '\n') << copied;
  std::vector<std::string> columns;
  std::istringstream line(copied.substr(0, copied.size() - 1));
  for (std::string column; std::getline(line, column, '\t');) columns.push_back(column);
  // Of this year, in the formats where the platform gives none.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(columns,
            (std::vector<std::string>{
                QString::asprintf("3/5/%02d 10:00:00 am", local.tm_year % 100).toStdString(),
                "127.0.0.1", "myhost", "11", "user-level messages", "Error: error conditions",
                "app[7]: ready\\x09now\\x0D\\x0Anext line"}));
}

TEST_F(CopyAndCellMenuTest, TheCellMenuCopiesTheRowAndFiltersByTheCellsValue) {
  Add("192.0.2.1", "web1", slError, "disk full");
  Add("192.0.2.2", "web2", slNotice, "login");
  Add("192.0.2.1", "web1", slNotice, "disk slow");
  ASSERT_TRUE(WaitFor([&] { return View().visualRect(View().model()->index(2, 0)).isValid(); }));

  EXPECT_EQ(
      RightClick(1, 6, QStringLiteral("Kopieren")),
      QStringList({QStringLiteral("Kopieren"), QStringLiteral("Nur Meldungen mit diesem Wert"),
                   QStringLiteral("Meldungen mit diesem Wert ausblenden")}));
  EXPECT_TRUE(Clipboard().startsWith(QStringLiteral("3/5/24 10:00:00 am\t192.0.2.2\tweb2\t")));
  EXPECT_FALSE(window->FilterBar->isVisible());

  // Keep this peer.
  RightClick(0, 1, QStringLiteral("Nur Meldungen mit diesem Wert"));
  EXPECT_TRUE(window->FilterBar->isVisible());
  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("disk full"));
  EXPECT_EQ(Cell(1, 6), QStringLiteral("disk slow"));
  // Hide this severity, on top of it.
  RightClick(0, 5, QStringLiteral("Meldungen mit diesem Wert ausblenden"));
  ASSERT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("disk slow"));

  // Closed without a choice, the menu changes nothing.
  RightClick(0, 2);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Clipboard().section(QChar(u'\t'), 2, 2), QStringLiteral("web2"));
}

// What the clipboard takes is pasted into terminals, editors and
// spreadsheets: a sender's text in it follows the rules of the saved files,
// in Ctrl+C, the cell menu's "Kopieren" and the detail pane's "Kopieren".
TEST_F(CopyAndCellMenuTest, ASendersTextIsCopiedWithItsControlsVisibleAndNoFormula) {
  const struct {
    std::string sent;
    std::string copied;  // inside a line
    bool formula;
  } cases[] = {
      {"\x1B[201~rm -rf ~", "\\x1B[201~rm -rf ~", false},  // ends a bracketed paste
      {"a\tb", "a\\x09b", false},
      {"one\r\ntwo\nthree", "one\\x0D\\x0Atwo\\x0Athree", false},
      {std::string("nul\0del\x7F", 8), "nul\\x00del\\x7F", false},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m", false},  // CSI as a C1 control in UTF-8
      {"C:\\x41\\", "C:\\\\x41\\\\", false},
      {"=HYPERLINK(\"http://x/\")", "=HYPERLINK(\"http://x/\")", true},
      {"+1", "+1", true},
      {"-- MARK --", "-- MARK --", true},
      {"@SUM(A1)", "@SUM(A1)", true},
      {"\t=1", "\\x09=1", false},
      {"Gr\xF6\xDF"
       "e",
       "Größe", false},  // Windows-1252, as the list shows it
  };
  window->Action_Details->trigger();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    window->Messages->Clear();
    Add("192.0.2.1", c.sent, slError, c.sent);
    ASSERT_TRUE(WaitFor([&] { return View().visualRect(View().model()->index(0, 0)).isValid(); }));
    const std::string cell = (c.formula ? "'" : "") + c.copied;
    const std::string row = "3/5/24 10:00:00 am\t192.0.2.1\t" + cell +
                            "\t11\tuser-level messages\tError: error conditions\t" + cell + "\n";
    View().setCurrentIndex(View().model()->index(0, 0));
    // To the list itself: the menus opened before may have taken the window's focus.
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard().toStdString(), row);
    QGuiApplication::clipboard()->clear();
    RightClick(0, 6, QStringLiteral("Kopieren"));
    EXPECT_EQ(Clipboard().toStdString(), row);

    ASSERT_TRUE(window->DetailPane->isVisible());
    QTest::mouseClick(window->DetailPane->CopyButton, Qt::LeftButton);
    const std::string details = Clipboard().toStdString();
    EXPECT_NE(details.find("\nHostname: " + c.copied + "\n"), std::string::npos) << details;
    EXPECT_NE(details.find("\nMeldung:\n" + cell + "\n"), std::string::npos) << details;
  }
}

// The datagram's text in the pane's copy too; its hex view stays as shown.
TEST_F(CopyAndCellMenuTest, TheDetailPanesCopyShowsTheDatagramsControlsAndKeepsItsHexView) {
  window->IdSyslogServer->SetActive(true);
  Send("=cmd|x\x1B[201~\tend");
  ASSERT_TRUE(WaitForCount(1));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 1; }));
  View().setCurrentIndex(View().model()->index(0, 0));
  window->Action_Details->trigger();
  QTest::mouseClick(window->DetailPane->CopyButton, Qt::LeftButton);
  const QString copied = Clipboard();
  EXPECT_TRUE(copied.contains(QStringLiteral("\n'=cmd|x\\x1B[201~\\x09end\nHex:\n")))
      << copied.toStdString();
  EXPECT_TRUE(copied.contains(window->DetailPane->HexText->toPlainText()));
  EXPECT_FALSE(copied.contains(QChar(u'\x1B')));
  EXPECT_FALSE(copied.contains(QChar(u'\t')));
}

// The other ways a sender's text reaches the clipboard follow the same
// rules: a selection in the pane's text fields, Ctrl+C on a cell of the
// pane's tables and of the senders on the page "Statistik".
TEST_F(CopyAndCellMenuTest, TheTextFieldsAndTablesThatShowASendersTextCopyItVisibly) {
  window->IdSyslogServer->SetActive(true);
  Send("<11>Mar  5 10:00:00 ho\x1Bst app: =x\x1B[201~\ty");
  ASSERT_TRUE(WaitForCount(1));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 1; }));
  View().setCurrentIndex(View().model()->index(0, 0));
  window->Action_Details->trigger();
  TDetailPane& pane = *window->DetailPane;
  pane.MessageText->selectAll();
  pane.MessageText->copy();
  EXPECT_EQ(Clipboard().toStdString(), "app: =x\\x1B[201~\\x09y");
  pane.DatagramText->selectAll();
  pane.DatagramText->copy();
  EXPECT_EQ(Clipboard().toStdString(), "<11>Mar  5 10:00:00 ho\\x1Bst app: =x\\x1B[201~\\x09y");

  const auto copyCell = [this](QTableWidget* table, int row, int column) {
    QGuiApplication::clipboard()->clear();
    table->setCurrentCell(row, column);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    return Clipboard().toStdString();
  };
  QTableWidget* fields = pane.Fields;
  const auto host = fields->findItems(QStringLiteral("Hostname"), Qt::MatchExactly);
  ASSERT_EQ(host.size(), 1);
  EXPECT_EQ(copyCell(fields, host[0]->row(), 1), "ho\\x1Bst");

  window->PageControl->setCurrentWidget(window->TS_Stats);
  QTableWidget* senders = window->TS_Stats->TV_Senders;
  ASSERT_TRUE(WaitFor([&] { return senders->rowCount() == 1; }));
  EXPECT_EQ(copyCell(senders, 0, 0), "ho\\x1Bst");
}
