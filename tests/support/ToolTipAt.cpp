#include "ToolTipAt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

QString ToolTipAt(QWidget* widget, QPoint at) {
  // QToolTip::hideText() lets a tip go only after a delay, which a test that
  // reads tips again and again would wait out each time.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->inherits("QTipLabel")) window->hide();
  }
  EXPECT_FALSE(QToolTip::isVisible()) << "a tip shown before stays";
  QHelpEvent ask(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &ask);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}
