#include "ToolTipAt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "WaitFor.h"

QString ToolTipAt(QWidget* widget, QPoint at) {
  // A tip goes only after a short delay.
  QToolTip::hideText();
  EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); })) << "a tip shown before stays";
  QHelpEvent ask(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &ask);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}
