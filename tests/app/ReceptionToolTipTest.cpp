#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QString>
#include <string>

#include "IdSysLogServer.h"
#include "ReceptionToolTip.h"
#include "StatusBar.h"
#include "WindowTest.h"

namespace {

TEST(ReceptionLossTextTest, NamesEachCauseTheTotalAndTheGrantedBuffer) {
  TIdUDPServer server(nullptr);
  TIdSocketHandle& binding = server.Bindings().Add();
  EXPECT_EQ(ReceptionLossText(server),
            QStringLiteral("Verlorene Datagramme: 0\n"
                           "Vom System verworfen (meist Puffer voll): 0\n"
                           "Zu lang (über 8.192 Byte): 0\n"
                           "Verarbeitung fehlgeschlagen: 0\n"
                           "Fehlgeschlagene Empfangsaufrufe: 0"));
  // Counted before the listener runs, which is their only writer then.
  TDatagramLosses& losses = binding.Losses();
  losses.TakeSystemDropCounter(1500);
  losses.AddTooLong();
  losses.AddHandlingFailed();
  losses.AddReceiveFailed();
  binding.SetIP("127.0.0.1");
  server.SetActive(true);
  const QString granted = QLocale(QLocale::German).toString(binding.ReceiveBufferSize());
  EXPECT_EQ(ReceptionLossText(server),
            QStringLiteral("Verlorene Datagramme: 1.502\n"
                           "Vom System verworfen (meist Puffer voll): 1.500\n"
                           "Zu lang (über 8.192 Byte): 1\n"
                           "Verarbeitung fehlgeschlagen: 1\n"
                           "Fehlgeschlagene Empfangsaufrufe: 1\n"
                           "Gewährter Empfangspuffer: ") +
                granted + QStringLiteral(" Byte"));
  server.SetActive(false);
}

TEST(ReceptionLossTextTest, DatagramsASwitchOffCutShortGetALineOfTheirOwnOnceThereAreAny) {
  TIdUDPServer server(nullptr);
  server.Bindings().Add().Losses().AddDiscardedOnStop(3);
  EXPECT_EQ(ReceptionLossText(server),
            QStringLiteral("Verlorene Datagramme: 3\n"
                           "Vom System verworfen (meist Puffer voll): 0\n"
                           "Zu lang (über 8.192 Byte): 0\n"
                           "Verarbeitung fehlgeschlagen: 0\n"
                           "Beim Ausschalten verworfen: 3\n"
                           "Fehlgeschlagene Empfangsaufrufe: 0"));
}

using ReceptionToolTipTest = WindowTest;

TEST_F(ReceptionToolTipTest, ReceivedPanelShowsCurrentLossesWhenItsTooltipIsAskedFor) {
  Open();
  Send(std::string(9000, 'x'));  // too long: lost
  Send("<13>Oct 11 22:14:15 mymachine su: kept");
  ASSERT_TRUE(WaitForCount(1));
  QLabel* panel = window->SBar->Panel(1);
  QHelpEvent ask(QEvent::ToolTip, QPoint(1, 1), panel->mapToGlobal(QPoint(1, 1)));
  QCoreApplication::sendEvent(panel, &ask);
  EXPECT_TRUE(panel->toolTip().startsWith(QStringLiteral("Verlorene Datagramme: 1\n")))
      << panel->toolTip().toStdString();
  EXPECT_TRUE(panel->toolTip().contains(QStringLiteral("Gewährter Empfangspuffer: ")));
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 1"));
}

}  // namespace
