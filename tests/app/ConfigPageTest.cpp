// The configuration page: the Apply rule, the Apply steps and their failures.
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "HeldPort.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "SyslogListView.h"
#include "TSpinEdit.h"
#include "UdpTestPort.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

// The widget that Tab moves to from `widget`.
QWidget* NextByTab(QWidget* widget) {
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) {
    next = next->nextInFocusChain();
  }
  return next;
}

class ConfigPageTest : public WindowTest {
 protected:
  // The boxes as a user leaves them: text typed or pasted in.
  void SetBoxes(const QString& portText, const QString& limitText) {
    window->SE_Port->SetText(portText);
    window->SE_MaxMsg->SetText(limitText);
  }
  void Apply() {
    ASSERT_TRUE(window->B_Apply->isEnabled());
    QTest::mouseClick(window->B_Apply, Qt::LeftButton);
  }
  // Moves the focus from the message list into the port box, as a user
  // coming back to the page does.
  void EnterConfigPage() {
    // A message box that was open may have taken the activation with it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->PageControl->setCurrentWidget(window->TS_Syslog);
    window->LV_Syslog->setFocus();
    ASSERT_TRUE(WaitFor([&] { return window->LV_Syslog->hasFocus(); }));
    window->PageControl->setCurrentWidget(window->TS_Config);
    window->SE_Port->setFocus();
    ASSERT_TRUE(WaitFor([&] { return window->SE_Port->hasFocus(); }));
  }
  void SendNumbered(int count) {
    for (int i = 1; i <= count; ++i) Send("<13>m" + std::to_string(i));
    ASSERT_TRUE(WaitForCount(static_cast<std::uint32_t>(count)));
  }
  QString PortText(int offset = 0) const { return QString::number(port + offset); }
  // Applies a free port, written in the port box as the port plus `offset`.
  // A test running beside this one may take the port before Apply binds it;
  // then the error is answered and another port is tried. Gives the port.
  int ApplyFreePort(int offset = 0) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int free = FreeUdpPort();
      SetBoxes(QString::number(free + offset), QStringLiteral("1000"));
      ModalAnswer bindFailure(ModalAnswer::ClickButton(QStringLiteral("OK")));
      Apply();
      if (!bindFailure.Answered()) return free;
    }
    ADD_FAILURE() << "no free port could be applied";
    return 0;
  }
};

TEST_F(ConfigPageTest, ApplyButtonIsEnabledWhileABoxDiffersFromTheSettings) {
  Open();
  const QString inForce = PortText();
  struct Case {
    QString portText;
    QString limitText;
    bool enabled;
  };
  const Case cases[] = {
      {PortText(1), QStringLiteral("1000"), true},
      {inForce, QStringLiteral("1000"), false},
      {QStringLiteral("0") + inForce, QStringLiteral("1000"), false},
      {QStringLiteral("  ") + inForce, QStringLiteral("1000"), false},
      {QStringLiteral("abc"), QStringLiteral("1000"), true},
      {inForce, QStringLiteral("999"), true},
      {inForce, QStringLiteral("01000"), false},
      {inForce, QStringLiteral("-1"), true},
      {inForce, QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.portText + QStringLiteral(" / ") + c.limitText).toStdString());
    SetBoxes(c.portText, c.limitText);
    EXPECT_EQ(window->B_Apply->isEnabled(), c.enabled);
    SetBoxes(inForce, QStringLiteral("1000"));
    EXPECT_FALSE(window->B_Apply->isEnabled());
  }

  // Typing runs the rule as well.
  window->PageControl->setCurrentWidget(window->TS_Config);
  window->SE_MaxMsg->setFocus();
  QTest::keyClick(window->SE_MaxMsg, Qt::Key_End);
  QTest::keyClick(window->SE_MaxMsg, Qt::Key_Backspace);
  EXPECT_EQ(window->SE_MaxMsg->Text(), QStringLiteral("100"));
  EXPECT_TRUE(window->B_Apply->isEnabled());
}

// The TCP box follows the stored controls, checked as the receiver starts,
// and counts as a setting: the button is enabled while it differs from the
// receiver's, and Apply hands it over with the port.
TEST_F(ConfigPageTest, TheTcpBoxIsASettingThatApplyTakesOverLikeThePort) {
  Open();
  QCheckBox* box = window->CB_Tcp;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName(), QStringLiteral("CB_Tcp"));
  EXPECT_EQ(box->text(), QStringLiteral("Auch über TCP empfangen"));
  EXPECT_EQ(box->parentWidget(), window->TS_Config);
  EXPECT_GE(box->y(), window->B_Apply->geometry().bottom());
  EXPECT_EQ(NextByTab(window->B_Apply), box);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(window->IdSyslogServer->ReceiveTcp());
  EXPECT_TRUE(window->IdSyslogServer->ReceiveIPv6());
  EXPECT_FALSE(window->B_Apply->isEnabled());

  box->setChecked(false);
  EXPECT_TRUE(window->B_Apply->isEnabled());
  box->setChecked(true);
  EXPECT_FALSE(window->B_Apply->isEnabled());

  // Clicked as a user does, then applied with the port and limit in force.
  window->PageControl->setCurrentWidget(window->TS_Config);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  EXPECT_FALSE(box->isChecked());
  Apply();
  EXPECT_FALSE(window->IdSyslogServer->ReceiveTcp());
  EXPECT_TRUE(window->IdSyslogServer->ReceiveIPv6());
  EXPECT_TRUE(window->IdSyslogServer->Active());
  EXPECT_EQ(BoundPort(), port);
  EXPECT_FALSE(window->B_Apply->isEnabled());
  EnterConfigPage();
  EXPECT_FALSE(window->B_Apply->isEnabled());
  box->setChecked(true);
  EXPECT_TRUE(window->B_Apply->isEnabled());
  Apply();
  EXPECT_TRUE(window->IdSyslogServer->ReceiveTcp());
  EXPECT_FALSE(window->B_Apply->isEnabled());
}

TEST_F(ConfigPageTest, ApplyWithOnlyTheLimitChangedKeepsTheNewestRows) {
  Open();
  SendNumbered(20);
  SetBoxes(PortText(), QStringLiteral("10"));
  Apply();

  EXPECT_EQ(window->Messages->MaxMsg(), 10u);
  ASSERT_EQ(RowCount(), 10);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("m11"));
  EXPECT_EQ(Cell(9, 6), QStringLiteral("m20"));
  EXPECT_TRUE(window->IdSyslogServer->Active());
  EXPECT_EQ(window->IdSyslogServer->Bindings().Count(), 1u);
  EXPECT_EQ(BoundPort(), port);
  EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));
  EXPECT_FALSE(window->B_Apply->isEnabled());
  Send("<13>m21");
  ASSERT_TRUE(WaitForCount(21));
  EXPECT_EQ(Cell(9, 6), QStringLiteral("m21"));
}

TEST_F(ConfigPageTest, ApplyMovesReceptionToTheNewPort) {
  Open();
  const int newPort = ApplyFreePort();
  EXPECT_EQ(BoundPort(), newPort);
  EXPECT_TRUE(UdpPortIsFree(port));
  port = newPort;
  Send("<13>on the new port");
  EXPECT_TRUE(WaitForCount(1));
}

TEST_F(ConfigPageTest, ApplyWithAPortInUseShowsTheErrorAndLeavesReceptionOff) {
  Open();
  HeldPort taken;
  SetBoxes(QString::number(taken.Port()), QStringLiteral("500"));
  ModalAnswer box(ModalAnswer::ClickButton(QStringLiteral("OK")));
  Apply();

  ASSERT_TRUE(box.Answered());
  EXPECT_EQ(box.Title(), QStringLiteral("Fehler"));
  EXPECT_EQ(box.Icon(), QMessageBox::Critical);
  EXPECT_EQ(box.Text(),
            QStringLiteral("Fehler bei der Übernahme der Daten!\r"
                           "Could not bind socket. Address and port are already in use."));
  EXPECT_EQ(Panel(0), QStringLiteral("Server inaktiv"));
  EXPECT_FALSE(window->IdSyslogServer->Active());
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_EQ(window->Messages->MaxMsg(), 500u);
  EXPECT_FALSE(window->B_Apply->isEnabled());
  // The binding holds the new port, so the unchanged boxes keep the button off.
  EXPECT_EQ(BoundPort(), taken.Port());
  EnterConfigPage();
  EXPECT_FALSE(window->B_Apply->isEnabled());
}

TEST_F(ConfigPageTest, ApplyWhileAktivIsUncheckedSwitchesOnAndKeepsTheCheckMarkOff) {
  Open();
  window->Action_Active->trigger();
  ASSERT_FALSE(window->IdSyslogServer->Active());
  SetBoxes(PortText(), QStringLiteral("999"));
  Apply();
  EXPECT_TRUE(window->IdSyslogServer->Active());
  EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));
  EXPECT_FALSE(window->Action_Active->isChecked());

  window->Action_Active->trigger();
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_TRUE(window->IdSyslogServer->Active());
  window->Action_Active->trigger();
  EXPECT_FALSE(window->IdSyslogServer->Active());
}

TEST_F(ConfigPageTest, PortBoxesThatReadAsAnotherPortReenableTheButtonOnEntering) {
  Open();
  // Not a number reads as 0, any port the system chooses; beyond 65535 the
  // low 16 bits count.
  const std::function<int()> applies[] = {[this] {
                                            SetBoxes(QStringLiteral("abc"), QStringLiteral("1000"));
                                            Apply();
                                            return 0;
                                          },
                                          [this] { return ApplyFreePort(65536); }};
  for (const auto& apply : applies) {
    const int boundPort = apply();
    SCOPED_TRACE(boundPort);
    EXPECT_TRUE(window->IdSyslogServer->Active());
    if (boundPort != 0) {
      EXPECT_EQ(BoundPort(), boundPort);
    }
    EXPECT_NE(BoundPort(), 0);
    EXPECT_FALSE(window->B_Apply->isEnabled());
    EnterConfigPage();
    EXPECT_TRUE(window->B_Apply->isEnabled());
  }
}

TEST_F(ConfigPageTest, LimitMinusOneKeepsEveryRowAndNeverMatches) {
  Open();
  SetBoxes(PortText(), QStringLiteral("-1"));
  Apply();
  EXPECT_EQ(window->Messages->MaxMsg(), 4294967295u);
  EXPECT_FALSE(window->B_Apply->isEnabled());
  EnterConfigPage();
  EXPECT_TRUE(window->B_Apply->isEnabled());
  SendNumbered(3);
  EXPECT_EQ(RowCount(), 3);
}

TEST_F(ConfigPageTest, LimitZeroEmptiesTheListButStillCounts) {
  Open();
  SendNumbered(3);
  SetBoxes(PortText(), QStringLiteral("0"));
  Apply();
  EXPECT_EQ(RowCount(), 0);

  Send("<13>m4");
  ASSERT_TRUE(WaitForCount(4));
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 4"));
  EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Letzer Empfang: ")));
}

}  // namespace
