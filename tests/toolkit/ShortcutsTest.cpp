/*
 * Checks that menu shortcuts beat the focused control, that a control gets its keys back when the
 * action is disabled, and that menus show German key names. The fixture builds a main window with
 * two menus and two text controls and installs the shortcut priority on it. The tests then send
 * key clicks to a control and count how often the actions were triggered.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ActionShortcutPriority.h"
#include "GermanTranslations.h"
#include "TSpinEdit.h"

namespace {

// Shows how it paints an item: the caption, a tab, the shortcut text.
class InspectableMenu : public QMenu {
 public:
  using QMenu::QMenu;
  // initStyleOption is protected in QMenu, so a subclass is needed to reach the text the menu
  // would paint.
  QString PaintedText(QAction* action) {
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option.text;
  }
};

// A main window with the two menu actions Ctrl+A and Ctrl+L and two text controls.
class ShortcutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    serverMenu = new InspectableMenu(QStringLiteral("&Server"), &window);
    window.menuBar()->addMenu(serverMenu);
    // The action is added to the menu, not to the window, so the priority code has to find it
    // among the window's descendants.
    active = serverMenu->addAction(QStringLiteral("Aktiv"));
    active->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&Ansicht"));
    clear = view->addAction(QStringLiteral("Meldungen &löschen"));
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    auto* page = new QWidget(&window);
    auto* layout = new QVBoxLayout(page);
    spin = new TSpinEdit(page);
    edit = new QLineEdit(page);
    layout->addWidget(spin);
    layout->addWidget(edit);
    window.setCentralWidget(page);
    InstallActionShortcutPriority(&window);

    window.show();
    window.activateWindow();
    // Key clicks and shortcuts depend on an active window, so the tests must not start before this
    // holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  void Focus(QWidget* widget) {
    widget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
  }

  QMainWindow window;
  InspectableMenu* serverMenu = nullptr;
  QAction* active = nullptr;
  QAction* clear = nullptr;
  TSpinEdit* spin = nullptr;
  QLineEdit* edit = nullptr;
};

}  // namespace

TEST_F(ShortcutWindow, WindowShortcutsWinOverTheFocusedControl) {
  const std::pair<const char*, QWidget*> controls[] = {{"spin box", spin}, {"line edit", edit}};
  QSignalSpy activeRuns(active, &QAction::triggered);
  QSignalSpy clearRuns(clear, &QAction::triggered);
  for (const auto& [name, control] : controls) {
    SCOPED_TRACE(name);
    Focus(control);
    activeRuns.clear();
    clearRuns.clear();
    // A line edit would take Ctrl+A as "select all", which makes it the key where control and menu
    // really compete.
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(activeRuns.count(), 1);
    QTest::keyClick(control, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(clearRuns.count(), 1);
  }
}

TEST_F(ShortcutWindow, ControlKeepsKeysThatAreNoEnabledShortcut) {
  spin->SetText(QStringLiteral("514"));
  Focus(spin);
  // A disabled action no longer claims Ctrl+A, so the key reaches the spin box.
  active->setEnabled(false);
  QSignalSpy activeRuns(active, &QAction::triggered);
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(activeRuns.count(), 0);
  EXPECT_EQ(spin->findChild<QLineEdit*>()->selectedText(), QStringLiteral("514"))
      << "Ctrl+A selects the text when no action claims it";
  // Drops the selection and puts the caret at the end. Without it the 7 would replace the selected
  // 514 instead of making 5147.
  QTest::keyClick(spin, Qt::Key_End);
  QTest::keyClick(spin, '7');
  EXPECT_EQ(spin->Text(), QStringLiteral("5147"));
}

TEST_F(ShortcutWindow, MenuItemShowsGermanKeyNameWithOrWithoutQtsTranslations) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const struct {
    const char* name;
    QString directory;
  } cases[] = {
      {"Qt's German texts", QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
      {"no translation files", empty.path()},
  };
  // Qt treats a menu that was not opened from a menu bar as a context menu and may leave out its
  // shortcut text.
  window.menuBar()->setActiveAction(serverMenu->menuAction());  // open it from the bar
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one round only, so each directory gets its own owner object and the previous one
    // is destroyed first.
    QObject translations;
    InstallGermanTranslations(&translations, c.directory);
    EXPECT_EQ(serverMenu->PaintedText(active), QStringLiteral("Aktiv\tStrg+A"));
    EXPECT_EQ(clear->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Strg+L"));
  }
  serverMenu->hide();
}
