/*
 * Checks the row model alone and then the message list that feeds it from another thread. Each row
 * carries its number as text, so a test can tell which rows left and whether the order held.
 * SendBatches only queues rows: they reach the model when the main thread handles a wake-up, which
 * WaitFor and processEvents allow, or at once through DrainPending or SetMaxMsg. The spy panels
 * records the status texts that the list reports along the way.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "DateTime.h"
#include "IdSysLogMessage.h"
#include "MessageList.h"
#include "PackedBatch.h"
#include "SyslogListModel.h"
#include "UserRegionalFormats.h"
#include "WaitFor.h"

namespace {

// A row whose message text is its number; received `id` seconds after 2024-03-05 10:00.
TSyslogRow Row(std::uint64_t id) {
  TSyslogRow row;
  row.Texts[TSyslogListModel::MessageColumn] = std::to_string(id);
  // A TDateTime counts days, so id seconds are id / 86400: Row(1001) was received 16 minutes and
  // 41 seconds after ten.
  row.Received = EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0, 0) + static_cast<double>(id) / 86400;
  return row;
}

// The numbers run on from first, so Rows(20, 40) holds 20 to 59.
std::deque<TSyslogRow> Rows(std::uint64_t first, std::uint64_t count) {
  std::deque<TSyslogRow> rows;
  for (std::uint64_t i = 0; i < count; ++i) rows.push_back(Row(first + i));
  return rows;
}

// The texts are copied, so the result can serve as a snapshot while the model goes on changing.
std::deque<std::string> MessageTexts(const TSyslogListModel& model) {
  std::deque<std::string> texts;
  for (std::size_t i = 0; i < model.RowCount(); ++i) {
    texts.push_back(model.Text(i, TSyslogListModel::MessageColumn));
  }
  return texts;
}

// The time of reception that Row(id) has.
TDateTime Received(std::uint64_t id) { return Row(id).Received; }

// Hands the messages `first`.. `first + count - 1` (message text: the number)
// to the list as the listener does: on a thread of its own, in batches of at
// most 64 rows, each ended with BatchEnd. Returns once all are queued.
void SendBatches(TMessageList& list, std::uint64_t first, std::uint64_t count,
                 TDateTime (*when)(std::uint64_t) = Received) {
  std::thread listener([&] {
    TIdSysLogMessage message(nullptr);
    for (std::uint64_t id = first; id < first + count; ++id) {
      // One message object serves all rows, so AddToBatch has to take over its contents during the
      // call.
      message.Msg().SetText(std::to_string(id));
      list.AddToBatch(message, when(id));
      // The 64th row of a batch has the offset 63. Of 1001 rows, 960 go out in fifteen full
      // batches here and the other 41 with the BatchEnd after the loop.
      if ((id - first) % 64 == 63) list.BatchEnd();
    }
    list.BatchEnd();
  });
  // The calling thread runs no event loop while it waits here, so wake-ups stay pending until the
  // test lets them through.
  listener.join();
}

// The signal carries the text of panel 1 first and that of panel 2 second. The spy must hold at
// least one report, as last() needs an entry.
QString LastPanel1(const QSignalSpy& spy) { return spy.last().at(0).toString(); }
QString LastPanel2(const QSignalSpy& spy) { return spy.last().at(1).toString(); }

class MessageListTest : public ::testing::Test {
 protected:
  // Fixed formats make the expected dates and times independent of the settings of whoever runs
  // the tests; TearDown loads those settings again.
  void SetUp() override { SetUserRegionalFormats(RegionalFormats{}); }
  void TearDown() override { ReloadUserRegionalFormats(); }

  TMessageList list;
  // Declared after list, because it connects to it on construction and has to go before it.
  QSignalSpy panels{&list, &TMessageList::PanelTextsChanged};
};

}  // namespace

TEST(SyslogListModelTest, BatchAppendEqualsAppendingAndTrimmingRowByRow) {
  struct Case {
    std::uint64_t held;
    std::uint64_t batch;
    std::uint32_t maxMsg;
  } cases[] = {{0, 5, 0},
               {3, 2, 0},
               {0, 1000, 1000},
               {0, 1001, 1000},
               {1000, 1, 1000},
               {999, 3, 1000},
               {3, 4, 5},
               {2, 10, 3},
               {8, 2, 3},  // the limit was lowered without trimming
               {10, 3, 4294967295u},
               {5, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held + " << c.batch << ", MaxMsg " << c.maxMsg);
    TSyslogListModel model;
    std::deque<TSyslogRow> held = Rows(0, c.held);
    // The highest limit keeps every held row, which lets a case such as 8 held with MaxMsg 3 start
    // above its own limit.
    model.AppendBatch(Packed(held), 4294967295u);
    std::deque<std::string> expected = MessageTexts(model);
    // The expected rows come from the plain way, one append and then a trim: 3 held + 4 with a
    // limit of 5 leaves 2 to 6. An empty batch never enters the loop, so 5 held + 0 with a limit
    // of 3 must keep all five.
    for (std::uint64_t id = c.held; id < c.held + c.batch; ++id) {
      expected.push_back(std::to_string(id));
      while (expected.size() > c.maxMsg) expected.pop_front();
    }
    // The spies start after the held rows are in, so they count the signals of the tested batch
    // alone.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    std::deque<TSyslogRow> batch = Rows(c.held, c.batch);
    model.AppendBatch(Packed(batch), c.maxMsg);
    EXPECT_EQ(MessageTexts(model), expected);
    // However many rows come and go, a view is told of at most one insertion and one removal.
    EXPECT_LE(inserted.count(), 1);
    EXPECT_LE(removed.count(), 1);
  }
}

TEST(SyslogListModelTest, KeepsTheItemModelContract) {
  TSyslogListModel model;
  // The tester follows the model's signals and aborts the test at the first breach of the model
  // rules, so the calls below need few checks of their own.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  std::deque<TSyslogRow> rows = Rows(0, 20);
  model.AppendBatch(Packed(rows), 15);
  rows = Rows(20, 40);
  // This batch alone exceeds the limit: no held row survives, and only 45 to 59 of the new ones
  // stay.
  model.AppendBatch(Packed(rows), 15);
  model.TrimList(4);
  // Only four rows are left, so this trim has nothing to remove; the second Clear likewise meets
  // an empty model.
  model.TrimList(10);
  model.Clear();
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 7);
}

TEST(SyslogListModelTest, CaptionsAndReceivedBytes) {
  TSyslogListModel model;
  const char* captions[] = {"Datum",    "Peer",     "Hostname", "Priority",
                            "Facility", "Severity", "Message"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), QString::fromLatin1(captions[i]));
  }
  TSyslogRow row;
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  row.Texts = {"a", "b", "c", "13", "e", "f", std::string("x\xE4\0y", 4)};
  std::deque<TSyslogRow> rows{row};
  model.AppendBatch(Packed(rows), 10);
  EXPECT_EQ(model.Text(0, 6), std::string("x\xE4\0y", 4));
  EXPECT_EQ(model.Text(0, 3), "13");
  EXPECT_FALSE(model.flags(model.index(0, 6)) & Qt::ItemIsEditable);
}

TEST(SyslogListModelTest, ShowsUtf8WhereValidOtherwiseWindows1252) {
  // The same word comes once as UTF-8 and once as single bytes. FC and DF are not valid UTF-8, so
  // that whole text is read as Windows-1252, where 80 is the euro sign. The last case checks that
  // a zero byte does not cut the text short.
  struct Case {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"plain text", QStringLiteral("plain text")},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       QStringLiteral(u"Grüße")},
      {"Gr\xFC\xDF"
       "e \x80",
       QStringLiteral(u"Grüße €")},
      {std::string("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
  };
  TSyslogListModel model;
  for (const auto& c : cases) {
    TSyslogRow row;
    row.Texts[6] = c.bytes;
    std::deque<TSyslogRow> rows{row};
    model.AppendBatch(Packed(rows), 100);
  }
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model.data(model.index(i, 6)).toString(), cases[i].shown);
  }
}

TEST_F(MessageListTest, TheThousandAndFirstMessageLeavesMessagesTwoToThousandAndOne) {
  // No limit is set here, so the list's own default of 1000 applies and only message 1 has to
  // leave.
  SendBatches(list, 1, 1001);
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 1001; }));
  ASSERT_EQ(list.Model()->RowCount(), 1000u);
  EXPECT_EQ(list.Model()->Text(0, 6), "2");
  EXPECT_EQ(list.Model()->Text(999, 6), "1001");
  EXPECT_EQ(LastPanel1(panels), QStringLiteral("Empfangen: 1001"));
  EXPECT_EQ(LastPanel2(panels), QStringLiteral("Letzer Empfang: 3/5/24 10:16:41 am"));
}

TEST_F(MessageListTest, LimitZeroKeepsTheListEmptyWhileThePanelsChange) {
  list.SetMaxMsg(0);
  SendBatches(list, 1, 1);
  SendBatches(list, 2, 2);
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 3; }));
  // No row stays, yet all three messages are counted, and the time shown is that of the last one.
  EXPECT_EQ(list.Model()->RowCount(), 0u);
  EXPECT_EQ(LastPanel1(panels), QStringLiteral("Empfangen: 3"));
  EXPECT_EQ(LastPanel2(panels), QStringLiteral("Letzer Empfang: 3/5/24 10:00:03 am"));
}

TEST_F(MessageListTest, CountWrapsAfterTheLargestNumber) {
  // The count has 32 bits and starts one below its largest value. The first message reaches
  // 4294967295; the next three make it 0, 1 and 2. The limit of 1 drops two of those rows, but
  // they still count.
  list.SetMsgCount(4294967294u);
  SendBatches(list, 1, 1);
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 4294967295u; }));
  EXPECT_EQ(LastPanel1(panels), QStringLiteral("Empfangen: 4294967295"));
  list.SetMaxMsg(1);
  SendBatches(list, 2, 3);  // two are left out
  list.DrainPending();
  EXPECT_EQ(list.MsgCount(), 2u);
  EXPECT_EQ(LastPanel1(panels), QStringLiteral("Empfangen: 2"));
}

TEST_F(MessageListTest, ClearRemovesRowsButKeepsCountAndPanels) {
  SendBatches(list, 1, 3);
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 3; }));
  // Clear must not report to the panels, so the number of reports has to stay the same across it.
  const int reports = static_cast<int>(panels.count());
  list.Clear();
  EXPECT_EQ(list.Model()->RowCount(), 0u);
  EXPECT_EQ(list.MsgCount(), 3u);
  EXPECT_EQ(panels.count(), reports);
  SendBatches(list, 4, 1);
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 4; }));
  EXPECT_EQ(LastPanel1(panels), QStringLiteral("Empfangen: 4"));
}

TEST_F(MessageListTest, TrimListAppliesALoweredLimitAtOnce) {
  SendBatches(list, 1, 20);
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 20; }));
  list.SetMaxMsg(10);
  EXPECT_EQ(list.Model()->RowCount(), 20u);  // until TrimList
  list.TrimList();
  ASSERT_EQ(list.Model()->RowCount(), 10u);
  EXPECT_EQ(list.Model()->Text(0, 6), "11");
  // A higher limit does not bring back rows that have already left.
  list.SetMaxMsg(4294967295u);
  list.TrimList();
  EXPECT_EQ(list.Model()->RowCount(), 10u);
}

TEST_F(MessageListTest, RowsQueuedBeforeALimitChangeAreAppendedUnderTheFormerLimit) {
  list.SetMaxMsg(2);
  SendBatches(list, 1, 5);
  // No event loop has run since the rows were queued, so it is this call that drains them, still
  // under the limit of 2. Messages 4 and 5 remain.
  list.SetMaxMsg(100);
  EXPECT_EQ(list.MsgCount(), 5u);
  ASSERT_EQ(list.Model()->RowCount(), 2u);
  EXPECT_EQ(list.Model()->Text(0, 6), "4");
  QCoreApplication::processEvents();  // the wake-up finds nothing more
  EXPECT_EQ(list.MsgCount(), 5u);
}

TEST_F(MessageListTest, RowAfterAQuietSpellIsAppendedAtTheFirstWakeUp) {
  SendBatches(list, 1, 1);
  // One pass of the event loop has to be enough here, with no waiting, because no drain came
  // shortly before.
  QCoreApplication::processEvents();
  EXPECT_EQ(list.Model()->RowCount(), 1u);
  SendBatches(list, 2, 1);  // right after a drain: may wait a moment, never for ever
  EXPECT_TRUE(WaitFor([&] { return list.Model()->RowCount() == 2; }));
}

// The main thread may stall at any point of a wake-up, so the clock may jump
// between any two of its readings; the wake-up still ends in a drain, now or
// soon, and the rows do not freeze in the queue.
TEST_F(MessageListTest, AWakeUpDrainsSoonWhateverTheClockDoesMeanwhile) {
  using namespace std::chrono_literals;
  const std::chrono::steady_clock::time_point start{1h};
  struct Case {
    const char* name;
    std::chrono::milliseconds first;  // since the drain, at the wake-up's first reading
    std::chrono::milliseconds later;  // at every reading after it
  } cases[] = {{"the main thread stalls just before the drain is due", 10ms, 100ms},
               {"it stalls right at the wake-up", 39ms, 41ms},
               {"the clock stands still", 10ms, 10ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a list of its own, so that its clock starts with the first drain.
    TMessageList wakened;
    int readings = 0;
    wakened.SetClockForTesting([&] {
      // Reading 0 belongs to the first drain, reading 1 to the start of the second wake-up, and
      // the rest to whatever follows. The test thus depends on how often the list reads its clock:
      // an added reading would shift the times of each case.
      const int reading = readings++;
      return reading == 0 ? start : start + (reading == 1 ? c.first : c.later);
    });
    SendBatches(wakened, 1, 1);
    ASSERT_TRUE(WaitFor([&] { return wakened.Model()->RowCount() == 1; }));
    SendBatches(wakened, 2, 1);
    EXPECT_TRUE(WaitFor([&] { return wakened.Model()->RowCount() == 2; }, 2000))
        << "the rows stay queued and no wake-up comes again";
  }
}

TEST_F(MessageListTest, MidnightReceptionShowsTheDateAlone) {
  // A date without a time of day is midnight, and the text then leaves the time out.
  SendBatches(list, 0, 1, [](std::uint64_t) { return EncodeDate(2024, 3, 5); });
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 1; }));
  EXPECT_EQ(LastPanel2(panels), QStringLiteral("Letzer Empfang: 3/5/24"));
}

TEST_F(MessageListTest, FloodFromAnotherThreadIsCountedInOrderAndBounded) {
  constexpr std::uint64_t kRows = 50000;
  list.SetMaxMsg(1000);
  // SendBatches waits for its own thread, so it runs on a further one here to keep the main thread
  // free to drain.
  std::thread listener([&] { SendBatches(list, 0, kRows); });
  // The main thread keeps serving wake-ups while the rows arrive.
  const bool allCounted = WaitFor([&] { return list.MsgCount() == kRows; }, 60000);
  // Joined before the assertion, because a failed ASSERT leaves the test and destroying a thread
  // not yet joined ends the program.
  listener.join();
  ASSERT_TRUE(allCounted) << list.MsgCount();
  const TSyslogListModel& model = *list.Model();
  ASSERT_EQ(model.RowCount(), 1000u);
  for (std::size_t i = 0; i < model.RowCount(); ++i) {
    // The newest thousand remain, so row 0 is message 49000 and row 999 is message 49999.
    ASSERT_EQ(model.Text(i, 6), std::to_string(kRows - 1000 + i));
  }
  // 50000 rows make 782 batches, the last one partly filled. A drain may take several batches
  // together, so there can be fewer reports but not more.
  EXPECT_LE(panels.count(), static_cast<int>((kRows + 63) / 64));  // one report a batch at most
  EXPECT_EQ(LastPanel1(panels), QStringLiteral("Empfangen: 50000"));
}

// Its rows reach the list only with BatchEnd, and then together, in one
// update of the list and the panels.
TEST_F(MessageListTest, ABatchFromAnotherThreadArrivesWholeAtItsEnd) {
  std::thread listener([&] {
    TIdSysLogMessage message(nullptr);
    for (const char* text : {"1", "2", "3"}) {
      message.Msg().SetText(text);
      list.AddToBatch(message);
    }
  });
  listener.join();
  // Handling events now would deliver any wake-up already sent; the count of 0 shows that rows
  // without BatchEnd stay back.
  QCoreApplication::processEvents();
  EXPECT_EQ(list.MsgCount(), 0u);
  // A different thread ends the batch, so the collected rows must belong to the list and not to
  // the thread that added them.
  std::thread([&] { list.BatchEnd(); }).join();
  ASSERT_TRUE(WaitFor([&] { return list.MsgCount() == 3; }));
  EXPECT_EQ(MessageTexts(*list.Model()), (std::deque<std::string>{"1", "2", "3"}));
  EXPECT_EQ(panels.count(), 1);
}
