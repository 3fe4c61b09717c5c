/*
 * Checks the German texts that report lost messages: the tooltip's full list of causes, the short
 * summary for the status bar, and the hint about the group that may run the bind helper. Most
 * tests raise the counters of a server directly, before it listens, and compare the whole text, so
 * a changed order or an extra line fails them. The hint depends on the user's rights, so its test
 * computes the text in a child process that has given up root. The last test goes through a real
 * window, with datagrams sent to it and the tooltip asked for at the panel.
 */
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "IdSysLogServer.h"
#include "ReceptionToolTip.h"
#include "StatusBar.h"
#include "StreamCounts.h"
#include "ToolTipAt.h"
#include "WindowTest.h"

namespace {

// A server that never listened has no buffer line; it appears once the server is active. The total
// of 1.502 is 1500 dropped by the system, one too long and one whose handling failed. A failed
// receive call has a line of its own but adds nothing to the total.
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
  // On a fresh counter the whole value of 1500 counts as drops.
  losses.TakeSystemDropCounter(1500);
  losses.AddTooLong();
  losses.AddHandlingFailed();
  losses.AddReceiveFailed();
  binding.SetIP("127.0.0.1");
  server.SetActive(true);
  // The system decides how large the buffer is, so the size is read back from the binding and
  // written with German digit grouping, as the text does.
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

// The three datagrams count in the total too, and their line stands before the failed receive
// calls. At zero the line is left out, as the test above shows.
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

// What a server with untouched counters reports; the cases below append their TCP lines to it.
const QString kUdpLines = QStringLiteral(
    "Verlorene Datagramme: 0\n"
    "Vom System verworfen (meist Puffer voll): 0\n"
    "Zu lang (über 8.192 Byte): 0\n"
    "Verarbeitung fehlgeschlagen: 0\n"
    "Fehlgeschlagene Empfangsaufrufe: 0");

// One state of the TCP counters and the lines it must add. `count` raises the counters;
// `receiveTcp` alone decides whether lines show while all of them are zero.
struct TcpCase {
  const char* name;
  bool receiveTcp;
  std::function<void(TStreamCounts&)> count;
  QString tcpLines;  // after the UDP lines; empty: none
};

// The TCP lines follow the UDP ones once TCP is asked for, and stay once
// anything was counted; the causes of refusals, connections closed for room,
// a lowered limit and lost frames are named once there are any, and those
// the connections still held at switching off apart. Asked for
// nothing, a syslog server's text is a UDP server's.
TEST(ReceptionLossTextTest, ASyslogServerNamesItsTcpConnectionsAndEachTcpLossCause) {
  // The refusals add up to 1000 + 400 + 100 = 1.500, with a different number for each cause so
  // that swapped lines would show.
  const auto many = [](TStreamCounts& counts) {
    for (int i = 0; i < 3; ++i) counts.AddOpenConnection();
    for (int i = 0; i < 1000; ++i) counts.AddRefusedConnection(TRefusal::kPeerShare);
    for (int i = 0; i < 400; ++i) counts.AddRefusedConnection(TRefusal::kTableFull);
    for (int i = 0; i < 100; ++i) counts.AddRefusedConnection(TRefusal::kNoDescriptor);
    counts.AddFramingError();
    counts.AddFramingError();
    counts.AddShortenedFrames(4);
  };
  const QString manyLines = QStringLiteral(
      "\nOffene TCP-Verbindungen: 3\n"
      "Abgewiesene TCP-Verbindungen: 1.500\n"
      "Davon Tabelle voll (1.000 Verbindungen): 400\n"
      "Davon Anteil des Absenders erreicht (100 Verbindungen): 1.000\n"
      "Davon keine Deskriptoren frei: 100\n"
      "TCP-Rahmenfehler (Verbindung geschlossen): 2\n"
      "Gekürzte TCP-Meldungen (über 8.192 Byte): 4");
  const TcpCase cases[] = {
      {"neither asked nor counted", false, [](TStreamCounts&) {}, QString()},
      {"asked, nothing counted", true, [](TStreamCounts&) {},
       QStringLiteral("\nOffene TCP-Verbindungen: 0\n"
                      "Abgewiesene TCP-Verbindungen: 0\n"
                      "TCP-Rahmenfehler (Verbindung geschlossen): 0\n"
                      "Gekürzte TCP-Meldungen (über 8.192 Byte): 0")},
      {"asked, counted", true, many, manyLines},
      {"counted, then switched off", false, many, manyLines},
      {"connections closed for room, then switched off", false,
       [](TStreamCounts& counts) {
         // This counter alone brings up the TCP lines although TCP is off. Such connections had
         // been accepted first, so the refused ones stay at 0.
         for (int i = 0; i < 1200; ++i) counts.AddClosedForRoom();
       },
       QStringLiteral("\nOffene TCP-Verbindungen: 0\n"
                      "Abgewiesene TCP-Verbindungen: 0\n"
                      "Für neue Verbindungen geschlossen (am längsten untätig): 1.200\n"
                      "TCP-Rahmenfehler (Verbindung geschlossen): 0\n"
                      "Gekürzte TCP-Meldungen (über 8.192 Byte): 0")},
      {"fewer connections for the descriptor limit", true,
       [](TStreamCounts& counts) {
         // 600 open files leave room for 516 connections. A sender's share follows the limit down:
         // 51 is a tenth of 516, rounded down, as 100 is of 1.000. One refusal is enough to list
         // all three causes, those at zero included.
         counts.SetLimits(516, 600);
         counts.AddRefusedConnection(TRefusal::kNoDescriptor);
       },
       QStringLiteral("\nOffene TCP-Verbindungen: 0\n"
                      "Höchstens 516 TCP-Verbindungen wegen der Grenze offener Dateien (600)\n"
                      "Abgewiesene TCP-Verbindungen: 1\n"
                      "Davon Tabelle voll (516 Verbindungen): 0\n"
                      "Davon Anteil des Absenders erreicht (51 Verbindungen): 0\n"
                      "Davon keine Deskriptoren frei: 1\n"
                      "TCP-Rahmenfehler (Verbindung geschlossen): 0\n"
                      "Gekürzte TCP-Meldungen (über 8.192 Byte): 0")},
      {"no connection left by the descriptor limit", true,
       [](TStreamCounts& counts) { counts.SetLimits(0, 60); },
       QStringLiteral("\nOffene TCP-Verbindungen: 0\n"
                      "Höchstens 0 TCP-Verbindungen wegen der Grenze offener Dateien (60)\n"
                      "Abgewiesene TCP-Verbindungen: 0\n"
                      "TCP-Rahmenfehler (Verbindung geschlossen): 0\n"
                      "Gekürzte TCP-Meldungen (über 8.192 Byte): 0")},
      {"frames lost", true,
       [](TStreamCounts& counts) {
         // One frame whose handling failed and two discarded at the stop make one total of 3; no
         // line tells them apart.
         counts.AddHandlingFailed();
         counts.AddDiscardedOnStop(2);
       },
       QStringLiteral("\nOffene TCP-Verbindungen: 0\n"
                      "Abgewiesene TCP-Verbindungen: 0\n"
                      "TCP-Rahmenfehler (Verbindung geschlossen): 0\n"
                      "Gekürzte TCP-Meldungen (über 8.192 Byte): 0\n"
                      "Verlorene TCP-Meldungen: 3")},
      {"frames still buffered at switching off", false,
       [](TStreamCounts& counts) {
         // Frames still buffered are part of the total, 1 + 122155 = 122.156, and are named again
         // on their own line.
         counts.AddDiscardedOnStop(1);
         counts.AddBufferedAtStop(122155);
       },
       QStringLiteral("\nOffene TCP-Verbindungen: 0\n"
                      "Abgewiesene TCP-Verbindungen: 0\n"
                      "TCP-Rahmenfehler (Verbindung geschlossen): 0\n"
                      "Gekürzte TCP-Meldungen (über 8.192 Byte): 0\n"
                      "Verlorene TCP-Meldungen: 122.156\n"
                      "Beim Ausschalten im Empfangspuffer verworfene TCP-Meldungen: 122.155")},
  };
  for (const TcpCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so that no count carries over to the next.
    TIdSyslogServer server(nullptr);
    server.Bindings().Add();
    server.SetReceiveTcp(c.receiveTcp);
    // Counted before any listener runs, which would be their only writer.
    c.count(const_cast<TStreamCounts&>(server.TcpCounts()));
    // Compared as std::string, which gtest prints as readable text when the two differ.
    EXPECT_EQ(ReceptionLossText(server).toStdString(), (kUdpLines + c.tcpLines).toStdString());
    // replace() changes the string it is called on, so it works on a copy. The 7 messages removed
    // from the list get a line before the failed receive calls, yet the total stays 0: they were
    // received, not lost.
    const QString withList = QString(kUdpLines).replace(
        QStringLiteral("\nFehlgeschlagene"),
        QStringLiteral("\nWegen Speichergrenze entfernt: 7\nFehlgeschlagene"));
    EXPECT_EQ(ReceptionLossText(server, 7).toStdString(), (withList + c.tcpLines).toStdString());
  }
}

// `count` is given the server as well as the TCP counters, because datagram losses are kept in the
// server's binding.
struct SummaryCase {
  const char* name;
  std::function<void(TIdSyslogServer&, TStreamCounts&)> count;
  QString summary;
};

// Messages lost or cut, and connections refused or closed, each in a word;
// nothing while nothing happened, so the status bar keeps its three panels.
TEST(LossSummaryTextTest, NamesLossesAndRefusalsOnlyOnceThereAreAny) {
  const SummaryCase cases[] = {
      {"nothing", [](TIdSyslogServer&, TStreamCounts&) {}, QString()},
      {"failed receive calls lose nothing counted",
       [](TIdSyslogServer& server, TStreamCounts&) {
         // The binding was added just before `count` runs, so item 0 exists.
         server.Bindings().Items(0).Losses().AddReceiveFailed();
       },
       QString()},
      {"datagrams and frames lost, frames cut",
       [](TIdSyslogServer& server, TStreamCounts& tcp) {
         // 1500 datagrams, 2 discarded frames and 3 shortened ones give 1.505. The summary counts
         // a cut message as a loss, while the tooltip keeps it out of its lost TCP messages.
         server.Bindings().Items(0).Losses().TakeSystemDropCounter(1500);
         tcp.AddDiscardedOnStop(2);
         tcp.AddShortenedFrames(3);
       },
       QStringLiteral("Verluste: 1.505")},
      {"connections refused, closed for room and for a framing error",
       [](TIdSyslogServer&, TStreamCounts& tcp) {
         // One refused, one closed for room and one closed for a framing error: the single word
         // covers all three.
         tcp.AddRefusedConnection(TRefusal::kTableFull);
         tcp.AddClosedForRoom();
         tcp.AddFramingError();
       },
       QStringLiteral("Abgewiesen: 3")},
      {"both",
       [](TIdSyslogServer& server, TStreamCounts& tcp) {
         // With both kinds present, losses come first and a comma joins the parts.
         server.Bindings().Items(0).Losses().AddTooLong();
         tcp.AddClosedForRoom();
       },
       QStringLiteral("Verluste: 1, Abgewiesen: 1")},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TIdSyslogServer server(nullptr);
    server.Bindings().Add();
    // Counted before any listener runs, which would be their only writer.
    c.count(server, const_cast<TStreamCounts&>(server.TcpCounts()));
    EXPECT_EQ(LossSummaryText(server).toStdString(), c.summary.toStdString());
  }
}

// The text as an ordinary user sees it: a root test run computes it in a
// child that has become "nobody".
std::string TextAsOrdinaryUser(const TIdUDPServer& server) {
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    // The child only writes and the parent only reads, so each closes the end it does not use.
    close(result[0]);
    // The order matters: once setuid() has given up root, the process may no longer change its
    // groups. Clearing the supplementary groups keeps root's own from letting the child run the
    // helper.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(1);
    }
    const std::string text = ReceptionLossText(server).toStdString();
    // _exit() ends the child without the clean-up of the test program it was copied from; a short
    // write counts as failure.
    _exit(write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // Must come before the loop: while the parent held a writing end, read() would never report the
  // end of the text.
  close(result[1]);
  std::string text;
  char buffer[512];
  ssize_t length = 0;
  // Read to the end before waiting for the child, which could otherwise block on a full pipe and
  // never exit.
  while ((length = read(result[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(length));
  }
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// A helper that only its group may run names that group, in the last line;
// one this user may run, or that no group may run, adds no line.
TEST(ReceptionLossTextTest, AHelperThisUserMayNotRunNamesTheGroupToJoin) {
  // A writable array, since mkdtemp() puts the chosen name in place of the Xs.
  char folder[] = "/tmp/tooltip-helper.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // mkdtemp() lets only the owner in, and the child running as nobody must reach the helper
  // inside.
  ASSERT_EQ(chmod(folder, 0755), 0);
  const std::string helper = std::string(folder) + "/bind-helper";
  { std::ofstream(helper) << "#!/bin/sh\n"; }
  // Root's child runs as nobody, outside root's group; an ordinary user owns
  // the file, and an owner is judged by the owner's bits alone.
  const mode_t onlyGroup = geteuid() == 0 ? 0750 : 0050;
  // The helper, created by this process, belongs to its effective group, so that is the name to
  // expect. The leading line break makes sure the hint starts a line of its own.
  const std::string groupLine =
      "\nPort 514 nur für Mitglieder der Gruppe: " + std::string(getgrgid(getegid())->gr_name);
  struct Case {
    mode_t mode;
    bool named;
  };
  // Only the first mode can be helped by joining the group. With 0755 everyone may run the helper;
  // with 0700 the group has no right to, so membership would change nothing.
  for (const Case& c : {Case{onlyGroup, true}, Case{0755, false}, Case{0700, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(helper.c_str(), c.mode), 0);
    TIdUDPServer server(nullptr);
    server.Bindings().Add().SetBindHelperPath(helper);
    const std::string text = TextAsOrdinaryUser(server);
    // The size is checked first because the subtraction would wrap round for a text shorter than
    // the line.
    EXPECT_EQ(text.size() >= groupLine.size() &&
                  text.compare(text.size() - groupLine.size(), groupLine.size(), groupLine) == 0,
              c.named)
        << text;
    // find() gives the first place, so this also rules out a second hint further up. The 1 steps
    // over the line break that groupLine begins with.
    EXPECT_EQ(text.find("Port 514"),
              c.named ? text.size() - groupLine.size() + 1 : std::string::npos)
        << text;
  }
  // The file goes first, as rmdir() removes only an empty folder.
  std::remove(helper.c_str());
  rmdir(folder);
}

using ReceptionToolTipTest = WindowTest;

// The datagram of 9000 bytes exceeds the 8.192 allowed and is sent first, so its loss is already
// counted when the second one arrives. The panel counts only the message that was kept.
TEST_F(ReceptionToolTipTest, ReceivedPanelShowsCurrentLossesWhenItsTooltipIsAskedFor) {
  Open();
  Send(std::string(9000, 'x'));  // too long: lost
  Send("<13>Oct 11 22:14:15 mymachine su: kept");
  ASSERT_TRUE(WaitForCount(1));
  const QString tip = ToolTipAt(window->SBar->Panel(1));
  EXPECT_TRUE(tip.startsWith(QStringLiteral("Verlorene Datagramme: 1\n"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("Gewährter Empfangspuffer: ")));
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 1"));
}

}  // namespace
