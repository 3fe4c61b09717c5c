/*
 * Checks when a page reports that keyboard focus has entered it, using real focus changes in a
 * shown, active window. The signal is expected when focus arrives from a control outside the page,
 * but not when it moves within the page or comes back after a message box.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "FocusEnterWatcher.h"
#include "MessageBoxes.h"
#include "ModalAnswer.h"

namespace {

// A window with one control outside the page and two inside it.
class FocusEnterWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    outside = new QLineEdit(&window);
    page = new QWidget(&window);
    auto* pageLayout = new QVBoxLayout(page);
    first = new QLineEdit(page);
    second = new QLineEdit(page);
    pageLayout->addWidget(first);
    pageLayout->addWidget(second);
    layout->addWidget(outside);
    layout->addWidget(page);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus has to rest outside before the watcher exists, so that the first move into the page
    // counts as an entering.
    Focus(outside);
    watcher = new FocusEnterWatcher(page);
  }

  static void Focus(QWidget* widget) {
    widget->setFocus();
    // A failed assertion here returns only from this helper; the calling test runs on.
    ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
  }

  QWidget window;
  QLineEdit* outside = nullptr;
  QWidget* page = nullptr;
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;
  FocusEnterWatcher* watcher = nullptr;
};

}  // namespace

TEST_F(FocusEnterWatcherTest, EntersOnlyWhenFocusComesFromOutsideThePage) {
  QSignalSpy entered(watcher, &FocusEnterWatcher::entered);
  Focus(first);
  EXPECT_EQ(entered.count(), 1);
  Focus(second);
  EXPECT_EQ(entered.count(), 1) << "moving inside the page is no entering";
  Focus(outside);
  Focus(second);
  EXPECT_EQ(entered.count(), 2);
}

TEST_F(FocusEnterWatcherTest, MessageBoxOpenedFromThePageIsNoLeaving) {
  Focus(first);
  // The spy starts after the page has focus, so the entering just made is not counted.
  QSignalSpy entered(watcher, &FocusEnterWatcher::entered);
  // Armed first, because the next call opens the box that it has to answer.
  ModalAnswer ok(ModalAnswer::ClickButton(QStringLiteral("OK")));
  ShowErrorBox(&window, QStringLiteral("Fehler bei der Übernahme der Daten!"));
  window.activateWindow();  // what the window manager does when the box has gone
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(QTest::qWaitFor([this] { return first->hasFocus(); }));
  EXPECT_EQ(entered.count(), 0);
}
