// The window receiving over TCP and IPv6 beside UDP over IPv4, with real
// sockets on the loopback addresses: rows and peers, the TCP box, and a port
// that only UDP over IPv4 can have.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <memory>
#include <string>

#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "StatusBar.h"
#include "StreamTestSupport.h"
#include "TSpinEdit.h"
#include "UdpTestPort.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

const QString kInUse =
    QStringLiteral("Could not bind socket. Address and port are already in use.");
constexpr int kPeerColumn = 1;
constexpr int kHostColumn = 2;
constexpr int kMessageColumn = 6;

// True when a TCP connect to 127.0.0.1:port is refused: nothing listens.
bool TcpConnectRefused(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool refused =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
      errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

class TcpAndIPv6WindowTest : public WindowTest {
 protected:
  // Opens the window on a port free for UDP and TCP over IPv4 and IPv6. A
  // test running beside this one may take it first; then another is tried.
  void OpenOnFreeDualPort() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      ModalAnswer bindFailure(ModalAnswer::ClickButton(QStringLiteral("OK")));
      Open(FreeDualPort());
      if (!bindFailure.Answered() && Server().TcpFailure().empty() &&
          Server().IPv6Failure().empty()) {
        return;
      }
    }
    FAIL() << "no port free for UDP and TCP could be opened";
  }
  TIdSyslogServer& Server() const { return *window->IdSyslogServer; }
  // Panel 1's tooltip, brought up to date as when the mouse rests on it.
  QString ToolTip() const {
    QLabel* panel = window->SBar->Panel(1);
    QHelpEvent ask(QEvent::ToolTip, QPoint(1, 1), panel->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(panel, &ask);
    return panel->toolTip();
  }
  bool ToolTipHasLine(const QString& line) const {
    return ToolTip().split(QLatin1Char('\n')).contains(line);
  }
  void ApplyTcpBox(bool checked) {
    window->CB_Tcp->setChecked(checked);
    ASSERT_TRUE(window->B_Apply->isEnabled());
    QTest::mouseClick(window->B_Apply, Qt::LeftButton);
    ASSERT_EQ(Server().ReceiveTcp(), checked);
  }
};

TEST_F(TcpAndIPv6WindowTest, TcpAndIPv6MessagesArriveAsRowsWithTheirPeer) {
  OpenOnFreeDualPort();
  TcpClient tcp(AF_INET, port);
  ASSERT_TRUE(tcp.Send("<13>Oct 11 22:14:15 tcphost su: over TCP\n"));
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(Cell(0, kPeerColumn), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(Cell(0, kHostColumn), QStringLiteral("tcphost"));
  EXPECT_EQ(Cell(0, kMessageColumn), QStringLiteral("su: over TCP"));
  EXPECT_TRUE(ToolTipHasLine(QStringLiteral("Offene TCP-Verbindungen: 1")))
      << ToolTip().toStdString();

  if (!IPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
  Udp6Sender udp6;
  udp6.Send(port, "no syslog header over IPv6");
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_EQ(Cell(1, kPeerColumn), QStringLiteral("::1"));
  EXPECT_EQ(Cell(1, kHostColumn), QStringLiteral("::1"));  // standing in for the host name
  EXPECT_EQ(Cell(1, kMessageColumn), QStringLiteral("no syslog header over IPv6"));
  TcpClient tcp6(AF_INET6, port);
  ASSERT_TRUE(tcp6.Send("14 <13>su: framed"));
  ASSERT_TRUE(WaitForCount(3));
  EXPECT_EQ(Cell(2, kPeerColumn), QStringLiteral("::1"));
  EXPECT_EQ(Cell(2, kMessageColumn), QStringLiteral("su: framed"));

  // A datagram too long over IPv6 is counted with those over IPv4.
  udp6.Send(port, std::string(9000, 'x'));
  Send(std::string(9000, 'x'));
  EXPECT_TRUE(WaitFor([&] {
    return ToolTipHasLine(QStringLiteral("Zu lang (über 8.192 Byte): 2"));
  })) << ToolTip().toStdString();
  EXPECT_TRUE(ToolTip().startsWith(QStringLiteral("Verlorene Datagramme: 2\n")));
  EXPECT_TRUE(ToolTipHasLine(QStringLiteral("Offene TCP-Verbindungen: 2")));
}

TEST_F(TcpAndIPv6WindowTest, TheTcpBoxOffAndApplyClosesTheListenerAndOnAgainOpensIt) {
  OpenOnFreeDualPort();
  TcpClient before(AF_INET, port);
  ASSERT_TRUE(before.Send("<13>su: before\n"));
  ASSERT_TRUE(WaitForCount(1));

  ApplyTcpBox(false);
  EXPECT_TRUE(Server().Active());
  EXPECT_TRUE(before.ClosedByPeer());
  EXPECT_TRUE(TcpConnectRefused(port));
  // Nothing was lost over TCP, so with TCP off it has no lines.
  EXPECT_FALSE(ToolTip().contains(QStringLiteral("TCP"))) << ToolTip().toStdString();
  Send("<13>su: over UDP while TCP is off");
  ASSERT_TRUE(WaitForCount(2));

  ApplyTcpBox(true);
  TcpClient after(AF_INET, port);
  ASSERT_TRUE(after.Send("<13>su: after\n"));
  ASSERT_TRUE(WaitForCount(3));
  EXPECT_EQ(Cell(2, kMessageColumn), QStringLiteral("su: after"));
  EXPECT_TRUE(ToolTipHasLine(QStringLiteral("Offene TCP-Verbindungen: 1")))
      << ToolTip().toStdString();
}

struct TakenCase {
  const char* name;
  int family;
  int type;
  QString line;  // the tooltip's line for what is not received
};

// Only the specified binding, UDP over IPv4, shows an error box; a port
// taken for TCP or for UDP over IPv6, at start or at Apply, leaves UDP over
// IPv4 working and says why in the tooltip.
TEST_F(TcpAndIPv6WindowTest, APortTakenForTcpOrIPv6LeavesUdpWorkingWithATooltipLineAndNoBox) {
  const TakenCase cases[] = {
      {"TCP", AF_INET, SOCK_STREAM, QStringLiteral("TCP wird nicht empfangen: ") + kInUse},
      {"IPv6", AF_INET6, SOCK_DGRAM, QStringLiteral("IPv6 wird nicht empfangen: ") + kInUse},
  };
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.family == AF_INET6 && !IPv6Available()) continue;
    const int taken = FreeDualPort();
    const HeldPort held(c.family, c.type, taken);
    {
      ModalAnswer box(ModalAnswer::ClickButton(QStringLiteral("OK")));
      Open(taken);
      EXPECT_FALSE(box.Answered());
    }
    EXPECT_TRUE(Server().Active());
    EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));
    EXPECT_TRUE(ToolTipHasLine(c.line)) << ToolTip().toStdString();
    Send("<13>su: over UDP");
    ASSERT_TRUE(WaitForCount(1));

    // A window on a free port names no such line, and Apply to the taken
    // port shows no box either.
    OpenOnFreeDualPort();
    EXPECT_FALSE(ToolTip().contains(QStringLiteral("nicht empfangen")));
    window->SE_Port->SetValue(taken);
    ModalAnswer box(ModalAnswer::ClickButton(QStringLiteral("OK")));
    QTest::mouseClick(window->B_Apply, Qt::LeftButton);
    EXPECT_FALSE(box.Answered());
    EXPECT_TRUE(Server().Active());
    EXPECT_EQ(BoundPort(), taken);
    EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));
    EXPECT_TRUE(ToolTipHasLine(c.line)) << ToolTip().toStdString();
    port = taken;
    Send("<13>su: over UDP after Apply");
    ASSERT_TRUE(WaitForCount(1));
    window.reset();
  }
}

}  // namespace
