/*
 * Checks that the keyboard drives the message list as users expect: the arrows move the row, while
 * Tab leaves the list and keeps its current row.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <array>

#include "IdSysLogServer.h"
#include "MessageList.h"
#include "PackedBatch.h"
#include "SyslogListView.h"
#include "TestRow.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

class ListKeysTest : public WindowTest {
 protected:
  void SetUp() override {
    Open();
    // With reception off, no datagram can add rows to the three appended below.
    window->IdSyslogServer->SetActive(false);
    const TSyslogRow row = TestRow(
        {.Peer = "192.0.2.7", .Facility = "user", .Severity = "Notice", .Message = "message"});
    const std::array<TSyslogRow, 3> rows{row, row, row};
    window->Messages->Model()->AppendBatch(Packed(rows), 1000);
    List().setFocus();
    ASSERT_TRUE(WaitFor([&] { return List().hasFocus(); }));
    // The middle row leaves a neighbour on either side for Down and Up.
    List().setCurrentIndex(List().model()->index(1, 0));
  }

  TSyslogListView& List() const { return *window->LV_Syslog; }
};

}  // namespace

TEST_F(ListKeysTest, TabMovesTheFocusOutOfTheList) {
  QTest::keyClick(&List(), Qt::Key_Tab);
  EXPECT_TRUE(WaitFor([&] { return !List().hasFocus(); }));
  EXPECT_EQ(List().currentIndex().row(), 1);
}

TEST_F(ListKeysTest, ArrowsMoveTheSelectedRow) {
  QTest::keyClick(&List(), Qt::Key_Down);
  EXPECT_EQ(List().currentIndex().row(), 2);
  // Two steps up from row 2 pass the starting row and end at row 0.
  QTest::keyClick(&List(), Qt::Key_Up);
  QTest::keyClick(&List(), Qt::Key_Up);
  EXPECT_EQ(List().currentIndex().row(), 0);
  EXPECT_TRUE(List().selectionModel()->isRowSelected(0));
}
