// Received datagrams as rows of the window's list: texts, limit, clearing, tips.
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <algorithm>
#include <ctime>

#include "DateTime.h"
#include "DateTimeText.h"
#include "LocaleFormats.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "SyslogListView.h"
#include "TextFromBytes.h"
#include "UserRegionalFormats.h"
#include "WindowTest.h"

namespace {

using ReceivedMessagesTest = WindowTest;

// Without a priority in the text, the row shows 13, which is facility 1 (user-level) times 8 plus
// severity 5 (notice). Without a header, the sender's address fills the host column as well.
TEST_F(ReceivedMessagesTest, DatagramThatIsNoSyslogStillGivesARow) {
  Open();
  Send("  just some text\n");
  ASSERT_TRUE(WaitForCount(1));
  ASSERT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 1), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(Cell(0, 3), QStringLiteral("13"));
  EXPECT_EQ(Cell(0, 4), QStringLiteral("user-level messages"));
  EXPECT_EQ(Cell(0, 5), QStringLiteral("Notice: normal but significant condition"));
  EXPECT_EQ(Cell(0, 6), QStringLiteral("just some text"));
  EXPECT_FALSE(Cell(0, 0).isEmpty());
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 1"));
  EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Letzer Empfang: ")));
}

// Only the ends are trimmed: the double space and the line break inside the text stay. A text of
// nothing but white space gives an empty cell and an empty tip.
TEST_F(ReceivedMessagesTest, MessageTextIsTrimmedInItsColumnAndTip) {
  Open();
  Send("<14>Oct 11 22:14:15 host \t  inner  text\nsecond line \r\n");
  Send("<14>Oct 11 22:14:15 host  \t \n");
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("host"));
  EXPECT_EQ(Cell(0, 6), QStringLiteral("inner  text\nsecond line"));
  EXPECT_EQ(window->LV_Syslog->InfoTip(0), QStringLiteral("inner  text\nsecond line"));
  EXPECT_EQ(Cell(1, 6), QString());
  EXPECT_EQ(window->LV_Syslog->InfoTip(1), QString());
}

// The priority 165 is facility 20 times 8 plus severity 5. The column joins application name and
// process id before the text; the tip repeats that and adds a line for each further field the
// sender filled in.
TEST_F(ReceivedMessagesTest, Rfc5424RowShowsTheSendersFieldsAndItsTipTheDetails) {
  Open();
  Send("<165>1 2003-10-11T22:14:15.003Z mymachine evntslog 12 ID47 [a b=\"c\"] event");
  Send("<13>1 2026-12-16T08:15:53.794050+00:00 vm root - - - hello");
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("mymachine"));
  EXPECT_EQ(Cell(0, 3), QStringLiteral("165"));
  EXPECT_EQ(Cell(0, 6), QStringLiteral("evntslog[12]: event"));
  EXPECT_EQ(window->LV_Syslog->InfoTip(0),
            QStringLiteral("evntslog[12]: event\nMSGID: ID47\nStrukturierte Daten: [a b=\"c\"]\n"
                           "Zeitstempel des Senders: 2003-10-11T22:14:15.003Z"));
  // MSGID and structured data left out by the sender give no line.
  EXPECT_EQ(Cell(1, 2), QStringLiteral("vm"));
  EXPECT_EQ(
      window->LV_Syslog->InfoTip(1),
      QStringLiteral("root: hello\nZeitstempel des Senders: 2026-12-16T08:15:53.794050+00:00"));
}

// With no application name there is no "name[id]:" prefix to carry the process id, so the tip
// gives it a line. The timestamp and structured data, sent as "-", give none.
TEST_F(ReceivedMessagesTest, ProcIdWithoutAppNameShowsInTheTip) {
  Open();
  Send("<13>1 - h - 42 ID1 - hello");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(Cell(0, 6), QStringLiteral("hello"));
  EXPECT_EQ(window->LV_Syslog->InfoTip(0), QStringLiteral("hello\nPROCID: 42\nMSGID: ID1"));
}

TEST_F(ReceivedMessagesTest, MessageStampedAtMidnightShowsItsDateAlone) {
  Open();
  // Today's date, so the stamp's year is the current one.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // %e pads a one-digit day with a space, the form that syslog's short timestamp uses.
  std::strftime(stamp, sizeof stamp, "%b %e 00:00:00", &local);
  Send("<14>" + std::string(stamp) + " host at midnight");
  ASSERT_TRUE(WaitForCount(1));
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  const TDateTime midnight = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  EXPECT_EQ(Cell(0, 0), TextFromBytes(DateTimeText(midnight)));
  // A time would follow the date after a space, so a cell without one holds the date alone.
  EXPECT_FALSE(Cell(0, 0).contains(QLatin1Char(' ')));
}

TEST_F(ReceivedMessagesTest, TheThousandAndFirstMessagePushesOutTheFirst) {
  Open();
  // In bursts that the socket's default receive buffer holds (an ordinary
  // user cannot enlarge it), each received before the next is sent.
  constexpr int kBurst = 50;
  // Bursts start at 1, 51 and so on up to 1001, so the last of the 21 holds a single message;
  // std::min keeps it from running on to 1050.
  for (int first = 1; first <= 1001; first += kBurst) {
    const int last = std::min(first + kBurst - 1, 1001);
    for (int i = first; i <= last; ++i) Send("<13>m" + std::to_string(i));
    ASSERT_TRUE(WaitForCount(static_cast<std::uint32_t>(last)));
  }
  // The list stops at 1000 rows and drops its oldest, m1, while the panel goes on counting what
  // was received.
  ASSERT_EQ(RowCount(), 1000);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("m2"));
  EXPECT_EQ(Cell(1, 6), QStringLiteral("m3"));
  EXPECT_EQ(Cell(999, 6), QStringLiteral("m1001"));
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 1001"));
}

// Clearing removes rows, not history: the panel still says 2 after a "Ja", and the next message
// makes it 3 whatever the answer was.
TEST_F(ReceivedMessagesTest, ClearingAsksAndOnlyYesEmptiesTheList) {
  struct Case {
    const char* name;
    ModalAnswer::Action answer;
    bool cleared;
  };
  const Case cases[] = {
      {"Ja", ModalAnswer::ClickButton(QStringLiteral("&Ja")), true},
      {"Nein", ModalAnswer::ClickButton(QStringLiteral("&Nein")), false},
      {"Escape", ModalAnswer::PressKey(Qt::Key_Escape), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Send("<13>one");
    Send("<13>two");
    ASSERT_TRUE(WaitForCount(2));
    // Set up before the trigger, because the question is already answered when trigger() returns.
    ModalAnswer question(c.answer);
    window->Action_Clear->trigger();

    ASSERT_TRUE(question.Answered());
    EXPECT_EQ(question.Title(), QStringLiteral("Bestätigung"));
    EXPECT_EQ(question.Icon(), QMessageBox::Question);
    EXPECT_EQ(question.Text(), QStringLiteral("Wollen Sie wirklich alle Meldungen löschen?"));
    EXPECT_EQ(question.DefaultButton(), QStringLiteral("&Ja"));
    EXPECT_EQ(RowCount(), c.cleared ? 0 : 2);
    EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 2"));
    Send("<13>three");
    ASSERT_TRUE(WaitForCount(3));
    EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 3"));
    // Each case expects the counts 2 and 3 afresh, so the window of the last one must be gone
    // before Open() makes another.
    window.reset();
  }
}

TEST_F(ReceivedMessagesTest, LocaleChangeReadsTheRegionalSettingsAgain) {
  Open();
  RegionalFormats stale;
  // A separator unlike the one the settings give, so that the comparison below can only hold once
  // they have been read again.
  stale.DateSeparator = "#";
  SetUserRegionalFormats(stale);
  QEvent change(QEvent::LocaleChange);
  // sendEvent() delivers the event before it returns, so the result can be checked at once.
  QCoreApplication::sendEvent(window.get(), &change);
  EXPECT_EQ(*UserRegionalFormats(), ReadRegionalFormats());
}

}  // namespace
