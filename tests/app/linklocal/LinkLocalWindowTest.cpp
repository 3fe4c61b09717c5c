// Run by tests/support/with-two-links.sh: the window receiving from one
// link-local address, fe80::1, over two links shows, counts and filters
// them as two senders.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QTableWidget>
#include <string>
#include <vector>

#include "DoubleClickCell.h"
#include "FilterBar.h"
#include "IdSysLogServer.h"
#include "LinkLocalPeers.h"
#include "RowFilter.h"
#include "StatisticsPage.h"
#include "StreamTestSupport.h"
#include "SyslogFilterModel.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

// Sends five messages from one link-local address over two links into an open window and follows
// them through the message table, the sender statistics and the filter bar. At each stage the link
// written after the address must keep the two senders apart. The statistics are read once all five
// messages are in, and the filter is then set from a row of the statistics.
constexpr int kPeerColumn = 1;

class LinkLocalWindowTest : public WindowTest {
 protected:
  // A cell without an item gives an empty text, so it fails the comparison instead of crashing the
  // test.
  QString SenderCell(int row, int column) const {
    const QTableWidgetItem* item = window->TS_Stats->TV_Senders->item(row, column);
    return item != nullptr ? item->text() : QString();
  }
};

TEST_F(LinkLocalWindowTest, OneAddressOverTwoLinksShowsAndCountsAsTwoSendersAndFiltersByEach) {
  const std::vector<std::string> links = TestLinks();
  if (links.size() < 2) GTEST_SKIP() << "not run by with-two-links.sh";
  Open(FreeDualPort());
  ASSERT_EQ(window->IdSyslogServer->IPv6Failure(), "");
  // Two messages over the first link, three over the second.
  for (int i = 0; i < 5; ++i) {
    // i = 0 and 1 take the first link, 2 to 4 the second. The unequal counts fix which sender
    // belongs in which row of the statistics.
    const std::string& link = links[i < 2 ? 0 : 1];
    ASSERT_TRUE(
        LinkLocalPeer(SOCK_DGRAM, link, port).Send("<13>Oct 11 22:14:15 router su: over " + link));
  }
  ASSERT_TRUE(WaitForCount(5));
  const QString first = QString::fromStdString("fe80::1%" + links[0]);
  const QString second = QString::fromStdString("fe80::1%" + links[1]);
  EXPECT_EQ(Cell(0, kPeerColumn).toStdString(), first.toStdString());
  EXPECT_EQ(Cell(4, kPeerColumn).toStdString(), second.toStdString());

  window->PageControl->setCurrentWidget(window->TS_Stats);
  QTableWidget* senders = window->TS_Stats->TV_Senders;
  ASSERT_TRUE(WaitFor([&] { return senders->rowCount() == 2; })) << senders->rowCount();
  // The sender with more messages stands first: 3 over the second link, then 2 over the first, the
  // reverse of their arrival.
  EXPECT_EQ(SenderCell(0, 1).toStdString(), second.toStdString());
  EXPECT_EQ(SenderCell(0, 2).toStdString(), "3");
  EXPECT_EQ(SenderCell(1, 1).toStdString(), first.toStdString());
  EXPECT_EQ(SenderCell(1, 2).toStdString(), "2");

  ASSERT_TRUE(DoubleClickCell(*senders, 1, kPeerColumn));
  EXPECT_EQ(window->FilterBar->Conditions(),
            (std::vector<TColumnCondition>{{kPeerColumn, first, true},
                                           {2, QStringLiteral("router"), true}}));
  const TSyslogFilterModel& shown = *window->ShownMessages;
  // A count of 2 ends the wait only once Testing() is false, so a count merely passed through does
  // not.
  ASSERT_TRUE(WaitFor([&] { return !shown.Testing() && RowCount() == 2; })) << RowCount();
  EXPECT_EQ(Cell(0, kPeerColumn).toStdString(), first.toStdString());
  EXPECT_EQ(Cell(1, kPeerColumn).toStdString(), first.toStdString());
}

}  // namespace
