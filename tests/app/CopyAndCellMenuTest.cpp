// Ctrl+C on the list and the context menu of a cell, on the real window.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <array>
#include <string>

#include "FilterBar.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "PackedBatch.h"
#include "SyslogFilterModel.h"
#include "SyslogListView.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

TSyslogRow Row(const std::string& peer, const std::string& host, TIdSyslogSeverity severity,
               const std::string& message) {
  TSyslogRow row;
  row.Texts = {"3/5/24 10:00:00 am",   peer,   host, "11", "user-level messages",
               SeverityText(severity), message};
  return row;
}

class CopyAndCellMenuTest : public WindowTest {
 protected:
  void SetUp() override {
    Open();
    window->IdSyslogServer->SetActive(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }

  void Add(const std::string& peer, const std::string& host, TIdSyslogSeverity severity,
           const std::string& message) {
    const std::array<TSyslogRow, 1> rows{Row(peer, host, severity, message)};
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
  EXPECT_EQ(Clipboard(), QStringLiteral("3/5/24 10:00:00 am\t192.0.2.2\tweb2\t11\t"
                                        "user-level messages\tNotice: normal but significant "
                                        "condition\tinner\tspace\n"));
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

TEST_F(CopyAndCellMenuTest, ARowReceivedOverTheNetworkIsCopiedAsShown) {
  window->IdSyslogServer->SetActive(true);
  Send("<11>Mar  5 10:00:00 myhost app[7]: ready");
  ASSERT_TRUE(WaitForCount(1));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 1; }));
  View().setFocus();
  View().setCurrentIndex(View().model()->index(0, 0));
  PressCtrl(Qt::Key_C);
  QString expected;
  for (int column = 0; column < 7; ++column) {
    expected += (column > 0 ? QStringLiteral("\t") : QString()) + Cell(0, column);
  }
  EXPECT_EQ(Clipboard(), expected + QStringLiteral("\n"));
  EXPECT_TRUE(Clipboard().contains(QStringLiteral("\tmyhost\t")));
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
