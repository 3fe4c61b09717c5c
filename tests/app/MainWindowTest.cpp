// The main window: start, layout, menus, "Aktiv", "B&eenden", "Info".
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <atomic>
#include <thread>

#include "ApplicationSetup.h"
#include "HeldPort.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "StatusBar.h"
#include "SyslogListView.h"
#include "TSpinEdit.h"
#include "UdpTestPort.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

const QString kBindFailure =
    QStringLiteral("Could not bind socket. Address and port are already in use.");

// A separator has no caption of its own, so it is given as "-" and its place in the menu is
// compared along with the captions.
QStringList Texts(const QList<QAction*>& actions) {
  QStringList texts;
  for (const QAction* action : actions)
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, OpensReceivingWithEmptyListAndPanels) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Venkaro's Simple Syslog Client"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(ApplicationTitle));
  EXPECT_EQ(window->PageControl->currentWidget(), window->TS_Syslog);
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_TRUE(window->IdSyslogServer->Active());
  EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));
  EXPECT_EQ(Panel(1), QString());
  EXPECT_EQ(Panel(2), QString());
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(window->SE_Port->Value(), port);
  EXPECT_EQ(window->SE_MaxMsg->Value(), 1000);
  // The spin box and the message list each hold the limit, so both are checked for the same 1000.
  EXPECT_EQ(window->Messages->MaxMsg(), 1000u);
  EXPECT_FALSE(window->B_Apply->isEnabled());

  // The time and host of the header belong to other columns; column 6 of the first row holds only
  // what follows them.
  Send("<13>Oct 11 22:14:15 mymachine su: first");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(Cell(0, 6), QStringLiteral("su: first"));
}

TEST_F(MainWindowTest, LayoutHasTheStoredPagesMenusAndShortcuts) {
  Open();
  EXPECT_EQ(window->PageControl->tabText(0), QStringLiteral("Syslog-Data"));
  EXPECT_EQ(window->PageControl->tabText(1), QStringLiteral("Konfiguration"));
  EXPECT_EQ(Texts(window->MainMenu->actions()),
            QStringList({QStringLiteral("&Datei"), QStringLiteral("&Server"),
                         QStringLiteral("&Ansicht"), QStringLiteral("?")}));
  EXPECT_EQ(Texts(window->Datei1->actions()),
            QStringList({QStringLiteral("Speichern unter..."), QStringLiteral("-"),
                         QStringLiteral("B&eenden")}));
  EXPECT_EQ(Texts(window->Server1->actions()), QStringList({QStringLiteral("Aktiv")}));
  // The stored item comes first; the view options follow it (ViewOptionsTest).
  EXPECT_EQ(Texts(window->Ansicht1->actions()).mid(0, 1),
            QStringList({QStringLiteral("Meldungen &löschen")}));
  EXPECT_EQ(Texts(window->N2->actions()), QStringList({QStringLiteral("Info")}));
  EXPECT_TRUE(window->MNU_Active->isCheckable());

  // What the menu shows after the caption.
  EXPECT_EQ(window->Action_Active->shortcut().toString(QKeySequence::NativeText),
            QStringLiteral("Strg+A"));
  EXPECT_EQ(window->Action_Clear->shortcut().toString(QKeySequence::NativeText),
            QStringLiteral("Strg+L"));
  EXPECT_TRUE(window->Action_Save->shortcut().isEmpty());
  // The actions belong to ActionList and not to the menus that show them, so a menu's lifetime
  // does not decide theirs.
  for (QAction* action : {window->Action_Clear, window->Action_Active, window->Action_Save}) {
    EXPECT_EQ(action->parent(), window->ActionList);
  }
}

TEST_F(MainWindowTest, OpensCentredWithStoredSizeAndPanelWidths) {
  Open();
  EXPECT_EQ(window->width(), 738);
  // The menu bar lies inside the window's height, so it is subtracted before the rest is compared
  // with the stored 493.
  EXPECT_EQ(window->height() - window->MainMenu->height(), 493);
  const QPoint screenCentre = window->screen()->availableGeometry().center();
  // The distance is the sum of the horizontal and the vertical offset. Halving odd sizes can shift
  // a centre by a pixel, hence the tolerance of 2.
  EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 2);

  EXPECT_EQ(window->SBar->Panel(0)->width(), 120);
  EXPECT_EQ(window->SBar->Panel(1)->width(), 100);
  // The last panel has no fixed width: it has to reach the right edge of the bar, with at most
  // about 30 pixels left over.
  EXPECT_GE(window->SBar->Panel(2)->geometry().right(), window->SBar->width() - 30);
  EXPECT_EQ(window->SBar->height(), 19);
}

TEST_F(MainWindowTest, ScreenReadersFindNamesAndTexts) {
  Open();
  const auto name = [](QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    // The marker keeps an object without an accessible interface apart from one whose name is
    // empty.
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<none>");
  };
  EXPECT_FALSE(name(window->LV_Syslog).isEmpty());
  EXPECT_EQ(name(window->LV_Syslog), QStringLiteral("Meldungen"));
  EXPECT_EQ(name(window->SE_Port), QStringLiteral("UDP-Port"));
  EXPECT_EQ(name(window->SE_MaxMsg), QStringLiteral("Max. Anzahl Meldungen"));
  EXPECT_EQ(name(window->SBar->Panel(0)), QStringLiteral("Server aktiv"));
  // Panel 1 has no text before the first message, so its description has to say what it is.
  EXPECT_FALSE(window->SBar->Panel(1)->accessibleDescription().isEmpty());
  // Which panel is which, word for word.
  const QString roles[] = {QStringLiteral("Serverstatus"), QStringLiteral("Empfangene Meldungen"),
                           QStringLiteral("Letzter Empfang")};
  // The array roles needs one entry for each panel: with a larger PanelCount this loop would read
  // past its end.
  for (int panel = 0; panel < TStatusBar::PanelCount; ++panel) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window->SBar->Panel(panel));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Description), roles[panel]) << "panel " << panel;
  }
}

TEST_F(MainWindowTest, StartWithPortInUseReportsBeforeTheWindowOpens) {
  // The port stays taken until the test ends, so the start fails and so does the second attempt
  // further down.
  HeldPort taken;
  bool windowMadeWhenShown = true;
  // The answer has to be prepared before Open, because the box is modal and Open does not return
  // until it is closed. If window is still null while the box is up, the report came before the
  // window was ready.
  ModalAnswer report([&](QWidget* box) {
    windowMadeWhenShown = window != nullptr;
    ModalAnswer::ClickButton(QStringLiteral("OK"))(box);
  });
  Open(taken.Port());

  ASSERT_TRUE(report.Answered());
  EXPECT_FALSE(windowMadeWhenShown);
  EXPECT_EQ(report.Title(), QString::fromUtf8(ApplicationTitle));
  EXPECT_EQ(report.Icon(), QMessageBox::Critical);
  EXPECT_EQ(report.Text(), kBindFailure);
  EXPECT_EQ(report.Buttons(), QStringList({QStringLiteral("OK")}));
  EXPECT_EQ(window->PageControl->currentWidget(), window->TS_Syslog);
  // After a failed start the check mark and the server disagree: "Aktiv" stays checked, nothing is
  // received, and the first panel stays blank instead of saying "Server inaktiv".
  EXPECT_EQ(Panel(0), QString());
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_FALSE(window->IdSyslogServer->Active());
  EXPECT_FALSE(window->B_Apply->isEnabled());

  // The first "Aktiv" takes the check mark away; the second tries again.
  PressCtrl(Qt::Key_A);
  EXPECT_FALSE(window->Action_Active->isChecked());
  EXPECT_EQ(Panel(0), QStringLiteral("Server inaktiv"));
  // Prepared before the key press, since the box opens and is answered while PressCtrl is still
  // running.
  ModalAnswer again(ModalAnswer::ClickButton(QStringLiteral("OK")));
  PressCtrl(Qt::Key_A);
  ASSERT_TRUE(again.Answered());
  EXPECT_EQ(again.Text(), kBindFailure);
  // The failed attempt leaves the action checked again, as after the start, but this time the
  // panel keeps "Server inaktiv" from the switching off before.
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_FALSE(window->IdSyslogServer->Active());
  EXPECT_EQ(Panel(0), QStringLiteral("Server inaktiv"));
}

TEST_F(MainWindowTest, AktivTwiceSwitchesReceptionOffAndOnAgain) {
  Open();
  PressCtrl(Qt::Key_A);
  EXPECT_FALSE(window->Action_Active->isChecked());
  EXPECT_FALSE(window->IdSyslogServer->Active());
  EXPECT_EQ(Panel(0), QStringLiteral("Server inaktiv"));

  // Switched off by the shortcut and on by the menu item, so both ways to the action are covered.
  window->MNU_Active->trigger();
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_TRUE(window->IdSyslogServer->Active());
  EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));
  // Only a datagram that arrives proves that the port is bound again; the flag and the panel text
  // alone do not.
  Send("<13>after switching on again");
  EXPECT_TRUE(WaitForCount(1));
}

TEST_F(MainWindowTest, ShortcutsWinOverTheFocusedSpinBox) {
  Open();
  window->PageControl->setCurrentWidget(window->TS_Config);
  window->SE_Port->setFocus();
  // Without the focus in the spin box the shortcuts would have no rival and the test would prove
  // nothing.
  ASSERT_TRUE(WaitFor([&] { return window->SE_Port->hasFocus(); }));
  const QString portText = window->SE_Port->Text();

  PressCtrl(Qt::Key_A);
  EXPECT_FALSE(window->Action_Active->isChecked());
  EXPECT_FALSE(window->IdSyslogServer->Active());

  // The list is empty here, yet the question is still asked. Answering it with "&Nein" is enough,
  // as its appearance shows that Ctrl+L reached the action.
  ModalAnswer question(ModalAnswer::ClickButton(QStringLiteral("&Nein")));
  PressCtrl(Qt::Key_L);
  EXPECT_TRUE(question.Answered());
  EXPECT_EQ(question.Title(), QStringLiteral("Bestätigung"));
  // An unchanged text shows that neither key press edited the field.
  EXPECT_EQ(window->SE_Port->Text(), portText);
}

TEST_F(MainWindowTest, BeendenEndsReceptionAndClosesWhileDatagramsArrive) {
  Open();
  // Atomic, because the sender thread reads it while the main thread writes it.
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    while (sending.load()) SendUdp(port, "<13>flood");
  });
  // Once a first message is counted, the flood is known to be under way when the window closes.
  ASSERT_TRUE(WaitForCount(1));

  window->MNU_Close->trigger();
  sending.store(false);
  // The sender uses sending and port by reference, so it has to end before the test returns.
  sender.join();
  EXPECT_FALSE(window->IdSyslogServer->Active());
  EXPECT_FALSE(window->isVisible());
  // A free port shows that the socket itself was closed, not just that Active() reports false.
  EXPECT_TRUE(UdpPortIsFree(port));
}

TEST_F(MainWindowTest, InfoIsModalAndMessagesKeepArrivingMeanwhile) {
  Open();
  bool countedWhileOpen = false;
  // This runs while the dialog is open. It waits for the message there and only then rejects the
  // dialog, so a list that stood still behind a modal window would leave countedWhileOpen false.
  ModalAnswer info([&](QWidget* dialog) {
    Send("<13>while the About window is open");
    countedWhileOpen = WaitForCount(1) && Panel(1) == QStringLiteral("Empfangen: 1");
    ModalAnswer::Reject()(dialog);
  });
  window->MNU_Info->trigger();
  ASSERT_TRUE(info.Answered());
  EXPECT_EQ(info.ClassName(), QStringLiteral("TFormInfo"));
  EXPECT_TRUE(countedWhileOpen);
  EXPECT_EQ(RowCount(), 1);
}

TEST_F(MainWindowTest, ClosingTheWindowOtherwiseLeavesReceptionToTheDestructor) {
  Open();
  // Unlike "B&eenden", a plain close leaves the server active, and the window object lives on in
  // the fixture.
  window->close();
  EXPECT_TRUE(window->IdSyslogServer->Active());
  // Destroying the window is what releases the port, and the next line checks this.
  window.reset();
  EXPECT_TRUE(UdpPortIsFree(port));
}

}  // namespace
