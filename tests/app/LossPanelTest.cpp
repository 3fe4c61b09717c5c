// The status bar's fourth panel on the real window: not there while nothing
// was lost, so the bar shows its three panels as always; then a short text
// after them, and a click on it shows the figures of the tooltip of "Empfangen".
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <string>

#include "StatusBar.h"
#include "ToolTipAt.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

class LossPanelTest : public WindowTest {
 protected:
  QLabel* Losses() const { return window->SBar->findChild<QLabel*>(QStringLiteral("SBarLosses")); }
  // Panel 1's tooltip, brought up to date as when the mouse rests on it.
  QString ReceivedToolTip() const { return ToolTipAt(window->SBar->Panel(1)); }
  QString ClickedFigures() const {
    QTest::mouseClick(Losses(), Qt::LeftButton);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
};

TEST_F(LossPanelTest, ComesAfterTheThreePanelsOnceADatagramIsLostAndAClickShowsTheFigures) {
  Open();
  ASSERT_NE(Losses(), nullptr);
  Send("<13>su: fits");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_FALSE(Losses()->isVisible());
  EXPECT_GE(window->SBar->Panel(2)->geometry().right(), window->SBar->width() - 30);

  Send(std::string(9000, 'x'));  // longer than the buffer: lost whole
  ASSERT_TRUE(WaitFor([&] { return Losses()->isVisible(); }));
  EXPECT_EQ(Losses()->text(), QStringLiteral("Verluste: 1"));
  EXPECT_GT(Losses()->geometry().left(), window->SBar->Panel(2)->geometry().left());
  EXPECT_GE(Losses()->geometry().right(), window->SBar->width() - 30);
  const QString figures = ClickedFigures();
  EXPECT_EQ(figures, ReceivedToolTip());
  EXPECT_TRUE(
      figures.split(QLatin1Char('\n')).contains(QStringLiteral("Zu lang (über 8.192 Byte): 1")))
      << figures.toStdString();
  EXPECT_EQ(Losses()->toolTip(), figures);
}

}  // namespace
