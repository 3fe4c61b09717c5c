// The window receiving over TCP and IPv6 beside UDP over IPv4, with real
// sockets on the loopback addresses: rows and peers, the TCP box, and a port
// that only UDP over IPv4 can have.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeldPort.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "PendingRows.h"
#include "StatusBar.h"
#include "StreamTestSupport.h"
#include "TSpinEdit.h"
#include "ToolTipAt.h"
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
  QString ToolTip() const { return ToolTipAt(window->SBar->Panel(1)); }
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

// While the list takes nothing (drains held, as during a save), the hand-off
// fills up to its bound and the window stops reading TCP: the sender is held
// back by flow control instead of the queue growing without bound, and once
// the list takes again every message arrives, none lost.
TEST_F(TcpAndIPv6WindowTest, WhileTheListIsBehindTcpSendersAreHeldBackAndLoseNothing) {
  OpenOnFreeDualPort();
  window->Messages->SetMaxMsg(UINT32_MAX);
  window->Messages->HoldDrains(true);
  // Far more than the hand-off's bound and the kernel's socket buffers hold.
  constexpr std::size_t kPerChunk = 1000;
  constexpr std::size_t kMessages = (4 * TPendingRows::FullRows / kPerChunk + 1) * kPerChunk;
  std::vector<std::string> chunks;
  for (std::size_t first = 0; first < kMessages; first += kPerChunk) {
    std::string chunk;
    for (std::size_t i = first; i < first + kPerChunk; ++i) {
      chunk +=
          "<13>Oct 11 22:14:15 host su: message " + std::to_string(i) + std::string(60, '.') + "\n";
    }
    chunks.push_back(std::move(chunk));
  }
  TcpClient client(AF_INET, port);
  std::atomic<std::size_t> chunksSent{0};
  std::atomic<bool> failed{false};
  std::thread sender([&] {
    for (const std::string& chunk : chunks) {
      if (!client.Send(chunk)) {
        failed = true;
        return;
      }
      ++chunksSent;
    }
  });
  // Held back: no progress for a second while the hand-off is full.
  std::size_t seen = 0;
  auto quietSince = std::chrono::steady_clock::now();
  WaitFor(
      [&] {
        const std::size_t now = chunksSent.load();
        if (now != seen || !window->Messages->HandOffFull()) {
          quietSince = std::chrono::steady_clock::now();
        }
        seen = now;
        return std::chrono::steady_clock::now() - quietSince >= std::chrono::seconds(1) ||
               now == chunks.size();
      },
      60000);
  EXPECT_TRUE(window->Messages->HandOffFull());
  EXPECT_LT(chunksSent.load(), chunks.size()) << "the sender was not held back";

  window->Messages->HoldDrains(false);
  const bool arrived =
      WaitFor([&] { return window->Messages->MsgCount() >= kMessages || failed; }, 120000);
  // A sender still held back is let go by closing its connection.
  if (!arrived) window->IdSyslogServer->SetActive(false);
  sender.join();
  ASSERT_TRUE(arrived) << window->Messages->MsgCount();
  EXPECT_FALSE(failed);
  EXPECT_EQ(window->Messages->MsgCount(), kMessages);
  EXPECT_EQ(RowCount(), static_cast<int>(kMessages));
  EXPECT_TRUE(Cell(RowCount() - 1, kMessageColumn)
                  .startsWith(QStringLiteral("su: message %1.").arg(kMessages - 1)));
  EXPECT_EQ(Server().TcpCounts().Lost(), 0u);
  EXPECT_FALSE(window->Messages->HandOffFull());
}

// Room for a thousand connections on each side, beside what the window holds.
bool RaiseSoftLimitForAThousandConnections() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_cur >= 2300;
}

// A thousand idle connections of one address in a moment, as a reviewer
// opened them: senders of another address and of the same one still get
// their rows, and the status bar shows what was closed for them.
TEST_F(TcpAndIPv6WindowTest, AThousandIdleConnectionsOfOneAddressLockNoSenderOutAndTheBarSaysSo) {
  if (!RaiseSoftLimitForAThousandConnections()) GTEST_SKIP() << "too few descriptors";
  OpenOnFreeDualPort();
  std::vector<std::unique_ptr<TcpClient>> idle;
  for (std::size_t i = 0; i < TIdSyslogServer::kMaxTcpConnections; ++i) {
    idle.push_back(std::make_unique<TcpClient>(port, "127.0.0.1"));
  }
  ASSERT_TRUE(WaitFor([&] { return Server().TcpCounts().ClosedForRoom() == 900; }, 30000))
      << Server().TcpCounts().ClosedForRoom();
  TcpClient other(port, "127.0.0.2");
  TcpClient same(port, "127.0.0.1");
  ASSERT_TRUE(other.Send("<13>Oct 11 22:14:15 otherhost su: another address\n"));
  ASSERT_TRUE(same.Send("<13>Oct 11 22:14:15 samehost su: the same address\n"));
  ASSERT_TRUE(WaitForCount(2));
  const QSet<QString> rows{Cell(0, kPeerColumn) + QLatin1Char(' ') + Cell(0, kMessageColumn),
                           Cell(1, kPeerColumn) + QLatin1Char(' ') + Cell(1, kMessageColumn)};
  EXPECT_EQ(rows, (QSet<QString>{QStringLiteral("127.0.0.2 su: another address"),
                                 QStringLiteral("127.0.0.1 su: the same address")}));

  auto* losses = window->SBar->findChild<QLabel*>(QStringLiteral("SBarLosses"));
  ASSERT_NE(losses, nullptr);
  EXPECT_TRUE(WaitFor([&] { return losses->text() == QStringLiteral("Abgewiesen: 901"); }))
      << losses->text().toStdString();
  EXPECT_TRUE(losses->isVisible());
  QTest::mouseClick(losses, Qt::LeftButton);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(
      QToolTip::text()
          .split(QLatin1Char('\n'))
          .contains(QStringLiteral("Für neue Verbindungen geschlossen (am längsten untätig): 901")))
      << QToolTip::text().toStdString();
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
    const HeldPort held({.port = taken, .family = c.family, .type = c.type});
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
