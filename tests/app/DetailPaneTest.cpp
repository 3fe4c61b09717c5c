// "&Details" (F3): the pane below the list that shows the current row whole,
// with the datagram as received, on the real window.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DetailPane.h"
#include "DoubleClickCell.h"
#include "FilterBar.h"
#include "MessageList.h"
#include "SyslogFilterModel.h"
#include "SyslogListView.h"
#include "UserRegionalFormats.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

using FieldList = std::vector<std::pair<QString, QString>>;

// The fields one a line, so that a failure shows them readably.
std::string Listed(const FieldList& fields) {
  std::string lines;
  for (const auto& [caption, value] : fields) {
    lines += caption.toStdString() + ": " + value.toStdString() + "\n";
  }
  return lines;
}

// Indexes a two-column table by the text of its first column. Row order is lost and a repeated
// caption keeps only its last value, so FieldsInOrder() serves where order or duplicates matter. A
// cell without an item would be dereferenced as null; the tables passed here must be filled in
// both columns.
std::map<QString, QString> Pairs(const QTableWidget* table) {
  std::map<QString, QString> pairs;
  for (int row = 0; row < table->rowCount(); ++row) {
    pairs[table->item(row, 0)->text()] = table->item(row, 1)->text();
  }
  return pairs;
}

// A local time as the regional formats where the platform gives none write it:
// "m/d/yy h:mm:ss am", the date alone at midnight.
QString DefaultFormatText(const std::tm& local) {
  // tm_mon counts from 0 and tm_year from 1900, so October 11, 2003 (9, 11, 103) becomes
  // "10/11/03". Only the year is padded to two digits.
  QString text =
      QString::asprintf("%d/%d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
  if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0) return text;
  // Hours 0 and 12 both show as 12, told apart by the suffix: 00:05:00 gives "12:05:00 am",
  // 12:05:00 gives "12:05:00 pm", and 22:14:15 gives "10:14:15 pm".
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  return text + QString::asprintf(" %d:%02d:%02d %s", hour, local.tm_min, local.tm_sec,
                                  local.tm_hour < 12 ? "am" : "pm");
}

// Converts in the time zone of the test process, so expected texts are worked out at run time
// instead of being written for one zone.
QString LocalTimeText(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return DefaultFormatText(local);
}

// What a time of reception between `from` and `to` may show, to the second.
QStringList ReceptionTexts(std::time_t from, std::time_t to) {
  // Both ends count: from 100 to 102 yields three texts. A `to` before `from` yields an empty
  // list, which no reception text can match.
  QStringList texts;
  for (std::time_t second = from; second <= to; ++second) texts << LocalTimeText(second);
  return texts;
}

// An RFC 3164 stamp carries no year, so the expected text of such a stamp has to take the current
// one.
int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Fixture for the pane's tests. The formats are fixed in SetUp(), before a test body calls Open(),
// so the window is opened with them already in place. The accessors below read the live widgets
// through `window` and therefore come after Open() in each test.
class DetailPaneTest : public WindowTest {
 protected:
  // The regional formats where the platform gives none: "m/d/yy h:mm:ss am".
  void SetUp() override { SetUserRegionalFormats(RegionalFormats{}); }
  void TearDown() override { ReloadUserRegionalFormats(); }
  ~DetailPaneTest() override {
    // Runs after the test body, so the sender's port stays taken while the test compares it. A
    // negative value means that the test never opened a socket.
    if (socket_ >= 0) ::close(socket_);
  }

  // Sends `datagram` from a socket of its own; returns the port it was sent from.
  int SendFromOwnPort(const std::string& datagram) {
    // The member holds a single descriptor and the destructor closes just that one, so a test
    // calls this once.
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays zero, which makes bind() pick a free one. Binding before the send lets
    // getsockname() read the chosen port back into `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // In and out: getsockname() reads the room available here and writes back the length used.
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    // Keeps the loopback address and replaces only the port, now that of the window's receiver.
    // `address` itself still holds the sender's port for the return value.
    sockaddr_in target = address;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::sendto(socket_, datagram.data(), datagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return ntohs(address.sin_port);
  }

  // Makes row `row` the current one, as a click does.
  void Click(int row) const {
    // The click goes to the viewport because an item view takes its mouse events there, and
    // visualRect() is in viewport coordinates. `row` counts the rows the view shows, so under a
    // filter it is not the row in the list. Column 2 is the host name.
    QTest::mouseClick(
        window->LV_Syslog->viewport(), Qt::LeftButton, {},
        window->LV_Syslog->visualRect(window->LV_Syslog->model()->index(row, 2)).center());
  }

  TDetailPane& Pane() const { return *window->DetailPane; }
  // A snapshot, not a live view: call it again after the current row changes. A caption the pane
  // lacks makes at() throw, which fails the test.
  std::map<QString, QString> Fields() const { return Pairs(Pane().Fields); }
  // The fields in the order the pane shows them.
  FieldList FieldsInOrder() const {
    // Unlike Pairs(), keeps the order and any repeated caption, so a field that is missing,
    // doubled or misplaced shows up in a comparison.
    FieldList fields;
    for (int row = 0; row < Pane().Fields->rowCount(); ++row) {
      fields.emplace_back(Pane().Fields->item(row, 0)->text(), Pane().Fields->item(row, 1)->text());
    }
    return fields;
  }
  // Finds the element tables by object name at any depth below Elements. The tests index the
  // result, so they rely on the tables being found in the order of the SD-ELEMENTs in the
  // datagram.
  QList<QTableWidget*> Elements() const {
    return Pane().Elements->findChildren<QTableWidget*>(QStringLiteral("DetailElement"));
  }

  int socket_ = -1;
};

// 67 bytes, with a tab at offset 55 to show how the message text and the hex view treat a control
// character. Priority 34 is 4 * 8 + 2: facility 4, severity 2.
const std::string kRfc3164 = "<34>Oct 11 22:14:15 mymachine su[123]: 'su root' failed\tfor lonvick";
// Priority 165 is 20 * 8 + 5: facility 20, severity 5. The value of "class" holds the escapes \]
// and \" so that the tests can tell an unescaped value, high ] "x", from the raw datagram.
const std::string kRfc5424 =
    "<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog 8710 ID47 "
    "[exampleSDID@32473 iut=\"3\" eventSource=\"Application\" eventID=\"1011\"]"
    "[examplePriority@32473 class=\"high \\] \\\"x\\\"\"] An application event log entry...";

}  // namespace

TEST_F(DetailPaneTest, DetailsFollowTheViewOptionsUncheckedWithThePaneHidden) {
  Open();
  const QList<QAction*> items = window->Ansicht1->actions();
  // Fatal on a mismatch, because the next lines index the list. Details is expected just before
  // the submenu that ends the menu.
  ASSERT_EQ(items.size(), 7);
  EXPECT_EQ(items[5], window->Action_Details);
  EXPECT_EQ(items[6]->menu(), window->Benachrichtigenab1);
  EXPECT_EQ(window->Action_Details->text(), QStringLiteral("&Details"));
  EXPECT_EQ(window->Action_Details->shortcut(), QKeySequence(Qt::Key_F3));
  EXPECT_TRUE(window->Action_Details->isCheckable());
  EXPECT_FALSE(window->Action_Details->isChecked());
  EXPECT_FALSE(Pane().isVisible());
  // Unused, the list fills its page as before.
  EXPECT_EQ(window->LV_Syslog->geometry(), window->TS_Syslog->rect());
}

TEST_F(DetailPaneTest, Rfc3164RowShowsEveryFieldAndItsDatagram) {
  Open();
  // Taken before the send, and `received` after the row has arrived, so the time of reception must
  // lie between the two. The exact second cannot be known.
  const std::time_t sent = std::time(nullptr);
  const int senderPort = SendFromOwnPort(kRfc3164);
  ASSERT_TRUE(WaitForCount(1));
  const std::time_t received = std::time(nullptr);
  // The row is made current before the pane opens, so this also checks that a pane opened late
  // shows the row already chosen.
  Click(0);
  QTest::keyClick(window->LV_Syslog, Qt::Key_F3);
  ASSERT_TRUE(Pane().isVisible());
  EXPECT_TRUE(window->Action_Details->isChecked());
  const auto fields = Fields();
  // When it arrived, and the sender's stamp, of this year.
  const QString reception = fields.at(QStringLiteral("Empfangen"));
  EXPECT_TRUE(ReceptionTexts(sent, received).contains(reception)) << reception.toStdString();
  // The stamp reads 22:14:15 and is expected unshifted as 10:14:15 pm: without a zone in the
  // datagram, it counts as local time.
  EXPECT_EQ(fields.at(QStringLiteral("Zeit des Senders")).toStdString(),
            QString::asprintf("10/11/%02d 10:14:15 pm", ThisYear() % 100).toStdString());
  EXPECT_EQ(fields.at(QStringLiteral("Peer")), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(fields.at(QStringLiteral("Port")), QString::number(senderPort));
  EXPECT_EQ(fields.at(QStringLiteral("Hostname")), QStringLiteral("mymachine"));
  EXPECT_EQ(fields.at(QStringLiteral("Priority")), QStringLiteral("34"));
  EXPECT_EQ(fields.at(QStringLiteral("Facility")),
            QStringLiteral("4 – security/authorization messages (1)"));
  EXPECT_EQ(fields.at(QStringLiteral("Severity")),
            QStringLiteral("2 – Critical: critical conditions"));
  EXPECT_EQ(fields.at(QStringLiteral("Tag")), QStringLiteral("su[123]"));
  EXPECT_EQ(fields.at(QStringLiteral("Prozess")), QStringLiteral("su"));
  EXPECT_EQ(fields.at(QStringLiteral("PID")), QStringLiteral("123"));
  // No RFC 5424 header.
  EXPECT_EQ(fields.count(QStringLiteral("Version")), 0U);
  EXPECT_TRUE(Elements().isEmpty());
  // The text starts with the tag and keeps the tab as a tab; only the character column of the hex
  // view replaces it.
  EXPECT_EQ(Pane().MessageText->toPlainText(),
            QStringLiteral("su[123]: 'su root' failed\tfor lonvick"));
  EXPECT_EQ(Pane().DatagramText->toPlainText(), QString::fromStdString(kRfc3164));
  EXPECT_TRUE(Pane().DatagramLabel->text().contains(QStringLiteral("(67 Bytes)")));
  // 67 bytes make four full lines of 16 and one of 3. The text ends with a line break, and without
  // SkipEmptyParts that would count as a sixth, empty line.
  const QStringList hex = Pane().HexText->toPlainText().split(QChar(u'\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(hex.size(), 5);
  EXPECT_EQ(hex[0], QStringLiteral("00000000  3c 33 34 3e 4f 63 74 20  31 31 20 32 32 3a 31 34  "
                                   "|<34>Oct 11 22:14|"));
  // Offset 0x30 is byte 48, so the tab at byte 55 is the eighth on this line: 09 among the bytes,
  // a dot among the characters.
  EXPECT_EQ(hex[3], QStringLiteral("00000030  20 66 61 69 6c 65 64 09  66 6f 72 20 6c 6f 6e 76  "
                                   "| failed.for lonv|"));
  // The last three bytes, from offset 64. The gap stands for the 13 missing bytes and keeps the
  // character column aligned.
  EXPECT_EQ(hex[4],
            QStringLiteral("00000040  69 63 6b                                          |ick|"));
}

TEST_F(DetailPaneTest, Rfc5424RowShowsItsHeaderAndEachSdElementAsATable) {
  Open();
  Send(kRfc5424);
  ASSERT_TRUE(WaitForCount(1));
  Click(0);
  // Enter on a row opens the pane.
  QTest::keyClick(window->LV_Syslog, Qt::Key_Return);
  ASSERT_TRUE(Pane().isVisible());
  const auto fields = Fields();
  EXPECT_EQ(fields.at(QStringLiteral("Version")), QStringLiteral("1"));
  EXPECT_EQ(fields.at(QStringLiteral("APP-NAME")), QStringLiteral("evntslog"));
  EXPECT_EQ(fields.at(QStringLiteral("PROCID")), QStringLiteral("8710"));
  EXPECT_EQ(fields.at(QStringLiteral("MSGID")), QStringLiteral("ID47"));
  EXPECT_EQ(fields.at(QStringLiteral("Hostname")), QStringLiteral("mymachine.example.com"));
  // The stamp exactly as sent, with its milliseconds and Z. The local time converted from it is a
  // field of its own, "Zeit des Senders".
  EXPECT_EQ(fields.at(QStringLiteral("Zeitstempel des Senders")),
            QStringLiteral("2003-10-11T22:14:15.003Z"));
  EXPECT_EQ(fields.at(QStringLiteral("Facility")), QStringLiteral("20 – local use 4  (local4)"));
  EXPECT_EQ(fields.at(QStringLiteral("Severity")),
            QStringLiteral("5 – Notice: normal but significant condition"));
  // Put together from APP-NAME and PROCID, since an RFC 5424 header has no tag. The message text
  // below starts with the same prefix, although the datagram has none there.
  EXPECT_EQ(fields.at(QStringLiteral("Tag")), QStringLiteral("evntslog[8710]"));
  EXPECT_EQ(fields.at(QStringLiteral("PID")), QStringLiteral("8710"));
  const QList<QTableWidget*> elements = Elements();
  ASSERT_EQ(elements.size(), 2);
  EXPECT_EQ(elements[0]->accessibleName(), QStringLiteral("exampleSDID@32473"));
  EXPECT_EQ(Pairs(elements[0]), (std::map<QString, QString>{
                                    {QStringLiteral("iut"), QStringLiteral("3")},
                                    {QStringLiteral("eventSource"), QStringLiteral("Application")},
                                    {QStringLiteral("eventID"), QStringLiteral("1011")}}));
  EXPECT_EQ(elements[1]->accessibleName(), QStringLiteral("examplePriority@32473"));
  // The escapes are resolved in the table, while the datagram text checked at the end still has
  // its backslashes.
  EXPECT_EQ(
      Pairs(elements[1]),
      (std::map<QString, QString>{{QStringLiteral("class"), QStringLiteral("high ] \"x\"")}}));
  EXPECT_EQ(Pane().MessageText->toPlainText(),
            QStringLiteral("evntslog[8710]: An application event log entry..."));
  EXPECT_EQ(Pane().DatagramText->toPlainText(), QString::fromStdString(kRfc5424));
}

// Every field, in order, against values written here: a field that the pane
// and its copy both lost would pass a comparison of the one with the other.
TEST_F(DetailPaneTest, KopierenCopiesEveryFieldTheElementsTheTextAndTheDatagram) {
  Open();
  const std::time_t sent = std::time(nullptr);
  const int senderPort = SendFromOwnPort(kRfc5424);
  ASSERT_TRUE(WaitForCount(1));
  const std::time_t received = std::time(nullptr);
  // A double click on a row opens the pane.
  ASSERT_TRUE(DoubleClickCell(*window->LV_Syslog, 0, 2));
  ASSERT_TRUE(Pane().isVisible());
  const FieldList shown = FieldsInOrder();
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(shown.empty());
  // The one value that cannot be written down in advance. It is checked against the possible
  // seconds first and only then used in `expected`.
  const QString reception = shown.front().second;
  EXPECT_TRUE(ReceptionTexts(sent, received).contains(reception)) << reception.toStdString();
  // 2003-10-11T22:14:15.003Z in local time.
  std::tm stamp{};
  // Filled in as UTC and turned into a time by timegm(), which ignores the local zone;
  // LocalTimeText() then shifts it. The milliseconds are dropped, as the field shows whole
  // seconds.
  stamp.tm_year = 2003 - 1900;
  stamp.tm_mon = 9;
  stamp.tm_mday = 11;
  stamp.tm_hour = 22;
  stamp.tm_min = 14;
  stamp.tm_sec = 15;
  const FieldList expected = {
      {QStringLiteral("Empfangen"), reception},
      {QStringLiteral("Zeit des Senders"), LocalTimeText(timegm(&stamp))},
      {QStringLiteral("Zeitstempel des Senders"), QStringLiteral("2003-10-11T22:14:15.003Z")},
      {QStringLiteral("Peer"), QStringLiteral("127.0.0.1")},
      {QStringLiteral("Port"), QString::number(senderPort)},
      {QStringLiteral("Hostname"), QStringLiteral("mymachine.example.com")},
      {QStringLiteral("Priority"), QStringLiteral("165")},
      {QStringLiteral("Facility"), QStringLiteral("20 – local use 4  (local4)")},
      {QStringLiteral("Severity"), QStringLiteral("5 – Notice: normal but significant condition")},
      {QStringLiteral("Tag"), QStringLiteral("evntslog[8710]")},
      {QStringLiteral("Prozess"), QStringLiteral("evntslog")},
      {QStringLiteral("PID"), QStringLiteral("8710")},
      {QStringLiteral("Version"), QStringLiteral("1")},
      {QStringLiteral("APP-NAME"), QStringLiteral("evntslog")},
      {QStringLiteral("PROCID"), QStringLiteral("8710")},
      {QStringLiteral("MSGID"), QStringLiteral("ID47")},
  };
  EXPECT_EQ(Listed(shown), Listed(expected));

  // Emptied first, so that text left from before cannot pass for the copy.
  QApplication::clipboard()->clear();
  QTest::mouseClick(Pane().CopyButton, Qt::LeftButton);
  QString fields;
  // Built from `expected` and not from `shown`, so the copy is held against the written values
  // too.
  for (const auto& [caption, value] : expected)
    fields += caption + QStringLiteral(": ") + value + QChar(u'\n');
  // Taken from the pane, so the next two checks pin its line count and first line independently.
  // The count rounds up: 67 bytes would give (67 + 15) / 16 = 5.
  const QString hex = Pane().HexText->toPlainText();
  // The hex view is copied as shown: a line per 16 bytes, each ended.
  EXPECT_EQ(hex.count(QChar(u'\n')), (static_cast<int>(kRfc5424.size()) + 15) / 16);
  EXPECT_TRUE(hex.startsWith(QStringLiteral(
      "00000000  3c 31 36 35 3e 31 20 32  30 30 33 2d 31 30 2d 31  |<165>1 2003-10-1|\n")));
  // The copy runs fields, elements, message, datagram, hex. arg() works on the fields and elements
  // as well, so none of them may contain a place marker such as %1; the datagram and hex parts are
  // appended after it.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            (fields +
             QStringLiteral("[exampleSDID@32473]\n"
                            "  iut = 3\n"
                            "  eventSource = Application\n"
                            "  eventID = 1011\n"
                            "[examplePriority@32473]\n"
                            "  class = high ] \"x\"\n"
                            "Meldung:\n"
                            "evntslog[8710]: An application event log entry...\n"
                            "Datagramm (%1 Bytes):\n")
                 .arg(kRfc5424.size()) +
             // The datagram with its backslashes doubled, as the saved files write them.
             QStringLiteral("<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog 8710 "
                            "ID47 [exampleSDID@32473 iut=\"3\" eventSource=\"Application\" "
                            "eventID=\"1011\"][examplePriority@32473 class=\"high \\\\] "
                            "\\\\\"x\\\\\"\"] An application event log entry...\n"
                            "Hex:\n") +
             hex)
                .toStdString());
}

TEST_F(DetailPaneTest, PaneFollowsTheCurrentRowAndEmptiesWhenTheListIsCleared) {
  Open();
  Send("<13>Oct 11 22:14:15 first one");
  Send("<13>Oct 11 22:14:15 second two");
  ASSERT_TRUE(WaitForCount(2));
  Click(0);
  QTest::keyClick(window->LV_Syslog, Qt::Key_F3);
  EXPECT_EQ(Fields().at(QStringLiteral("Hostname")), QStringLiteral("first"));
  // The list keeps the larger share of the page.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Showing the pane only posts a layout request. It is delivered just above, because until then
  // the heights are those from before the pane opened.
  EXPECT_GT(window->LV_Syslog->height(), Pane().height());
  QTest::keyClick(window->LV_Syslog, Qt::Key_Down);
  EXPECT_EQ(Fields().at(QStringLiteral("Hostname")), QStringLiteral("second"));
  window->Messages->Clear();
  // Checked straight after Clear(), with no wait in between: the pane has to empty itself within
  // that call.
  EXPECT_TRUE(Fields().empty());
  EXPECT_TRUE(Pane().DatagramText->toPlainText().isEmpty());
  EXPECT_FALSE(Pane().CopyButton->isEnabled());
  // F3 again closes it.
  QTest::keyClick(window->LV_Syslog, Qt::Key_F3);
  EXPECT_FALSE(Pane().isVisible());
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // With the layout request delivered, the list must have taken back the whole page.
  EXPECT_EQ(window->LV_Syslog->geometry(), window->TS_Syslog->rect());
}

// The pane shows the row that the view shows under a filter, not the list row
// of its number, and stays with it when another filter moves it.
TEST_F(DetailPaneTest, UnderAFilterThePaneShowsTheRowShownAndFollowsItWhenTheFilterChanges) {
  Open();
  // The index here is the row in the unfiltered list, which expectRow() uses to find the datagram.
  // Two hosts match "web" (1 and 3) and two match "qx" (0 and 1), with one row in common.
  const std::string sent[] = {
      "<13>Oct 11 22:14:15 db-qx app: zero", "<13>Oct 11 22:14:15 web-qx app: one",
      "<13>Oct 11 22:14:15 db-zz app: two", "<13>Oct 11 22:14:15 web-zz app: three"};
  for (const std::string& datagram : sent) Send(datagram);
  ASSERT_TRUE(WaitForCount(4));
  const TSyslogFilterModel& shown = *window->ShownMessages;
  // Waits for the filter to finish testing as well as for the row count. The count alone would not
  // do: "web" and "qx" both leave two rows, so it would already hold before the second filter had
  // taken effect.
  const auto filter = [&](const QString& text, int rows) {
    window->FilterBar->SearchField->setText(text);
    return WaitFor([&] { return !shown.Testing() && RowCount() == rows; });
  };
  window->Action_Filter->trigger();
  ASSERT_TRUE(filter(QStringLiteral("web"), 2));
  // `listRow` is the row in the list, not in the view. The ASSERT leaves only this lambda, and the
  // trace names the host so that a failure tells which call it came from.
  const auto expectRow = [&](std::size_t listRow, const char* host, const char* message) {
    SCOPED_TRACE(host);
    const auto fields = Fields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.at(QStringLiteral("Hostname")).toStdString(), host);
    EXPECT_EQ(Pane().MessageText->toPlainText().toStdString(), message);
    EXPECT_EQ(Pane().DatagramText->toPlainText().toStdString(), sent[listRow]);
  };
  // Under "web" the view's rows 0 and 1 are list rows 1 and 3. A pane that took the view's row for
  // a list row would show "web-qx" here and "db-qx" after Click(0).
  Click(1);
  QTest::keyClick(window->LV_Syslog, Qt::Key_F3);
  ASSERT_TRUE(Pane().isVisible());
  expectRow(3, "web-zz", "app: three");
  Click(0);
  expectRow(1, "web-qx", "app: one");
  // "web-qx" moves from the first row shown to the second.
  ASSERT_TRUE(filter(QStringLiteral("qx"), 2));
  // "qx" leaves list rows 0 and 1, so "db-qx" now comes first. No click follows: the pane must
  // have kept its row by itself.
  EXPECT_EQ(Cell(1, 2), QStringLiteral("web-qx"));
  expectRow(1, "web-qx", "app: one");
  // Rows that arrive under the filter change nothing.
  Send("<13>Oct 11 22:14:15 db-yy app: four");
  Send("<13>Oct 11 22:14:15 new-qx app: five");
  ASSERT_TRUE(WaitForCount(6));
  // All six datagrams are in the list, but only "new-qx" of the two new ones passes the filter, so
  // the view grows from two rows to three.
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 3; }));
  expectRow(1, "web-qx", "app: one");
  // One step down in the view goes from list row 1 to list row 5, past the three rows that the
  // filter hides.
  QTest::keyClick(window->LV_Syslog, Qt::Key_Down);
  EXPECT_EQ(Fields().at(QStringLiteral("Hostname")).toStdString(), "new-qx");
}

// A datagram full of tiny SD-ELEMENTs gets a table for the first ones and a
// line for the rest; "Kopieren" still holds every one.
TEST_F(DetailPaneTest, ManySdElementsGiveBoundedTablesAndAreAllCopied) {
  Open();
  // The 500 elements come to 6780 bytes, which still fits in one UDP datagram.
  std::string elements;
  for (int i = 0; i < 500; ++i)
    elements += "[e" + std::to_string(i) + " p=\"" + std::to_string(i) + "\"]";
  Send("<13>1 - host app - - " + elements + " text");
  ASSERT_TRUE(WaitForCount(1));
  Click(0);
  QTest::keyClick(window->LV_Syslog, Qt::Key_F3);
  ASSERT_TRUE(Pane().isVisible());
  EXPECT_EQ(Elements().size(), TDetailPane::MaxElementTables);
  // The line for the rest is expected as the last label, after those of the tables.
  const QList<QLabel*> labels = Pane().Elements->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  // 500 elements less 32 tables leave 468. The number is written out, so changing MaxElementTables
  // means changing this text.
  EXPECT_EQ(labels.back()->text(), QStringLiteral("… und 468 weitere SD-ELEMENTs (im Datagramm)"));
  const QString copied = Pane().CopyText();
  // The last element lies far beyond the tables and the first within them, so the copy cannot have
  // been gathered from the tables alone.
  EXPECT_TRUE(copied.contains(QStringLiteral("[e499]\n  p = 499\n")));
  EXPECT_TRUE(copied.contains(QStringLiteral("[e0]\n  p = 0\n")));
}

// A sender's bytes in Windows-1252 show in the pane as the list shows them.
TEST_F(DetailPaneTest, TextsInWindows1252ShowAsInTheList) {
  Open();
  // F6 is ö and DF is ß in Windows-1252; neither is valid UTF-8 where it stands. The literal is
  // split before the "e" because a hex escape takes in every hex digit that follows, and \xDFe
  // would be read as one number.
  const std::string datagram =
      "<13>Oct 11 22:14:15 h\xF6st app: Gr\xF6\xDF"
      "e";
  Send(datagram);
  ASSERT_TRUE(WaitForCount(1));
  Click(0);
  QTest::keyClick(window->LV_Syslog, Qt::Key_F3);
  ASSERT_TRUE(Pane().isVisible());
  // Ties the list to a written text first. Comparing only the pane with the list would pass if
  // both decoded the bytes wrongly in the same way.
  EXPECT_EQ(Cell(0, 6), QStringLiteral("app: Größe"));
  EXPECT_EQ(Pane().MessageText->toPlainText(), Cell(0, 6));
  EXPECT_EQ(Fields().at(QStringLiteral("Hostname")), Cell(0, 2));
  EXPECT_EQ(Pane().DatagramText->toPlainText(),
            QStringLiteral("<13>Oct 11 22:14:15 höst app: Größe"));
}
