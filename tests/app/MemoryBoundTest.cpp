// The list's memory bound: with a limit too large for the machine, the oldest
// rows leave once the rows' storage reaches the bound, and the received
// panel's tooltip counts them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ByteStream.h"
#include "IdSysLogMessage.h"
#include "MessageList.h"
#include "StatusBar.h"
#include "ToolTipAt.h"
#include "WindowTest.h"

namespace {

std::string MessageOf(std::uint64_t id) { return "app: row " + std::to_string(id); }

void Read(TIdSysLogMessage& message, const std::string& datagram) {
  TMemoryStream stream;
  stream.Write(datagram.data(), datagram.size());
  stream.SetPosition(0);
  message.ReadDatagram(stream, stream.Size(), "192.0.2.7");
}

TEST(MemoryBoundTest, OldestRowsLeaveAtTheBoundAndAreCounted) {
  constexpr std::size_t kBound = 1024 * 1024;
  constexpr std::uint64_t kRows = 64 * 470;
  TMessageList list;
  list.SetMaxMsg(UINT32_MAX);
  list.SetMemoryBoundForTesting(kBound);
  TIdSysLogMessage message(nullptr);
  for (std::uint64_t id = 0; id < kRows;) {
    for (int i = 0; i < 64; ++i, ++id) {
      Read(message, "<13>Oct 11 22:14:15 host " + MessageOf(id) + "." + std::string(id % 200, 'x'));
      list.AddToBatch(message);
    }
    list.BatchEnd();
    list.DrainPending();
  }
  const TSyslogListModel& rows = *list.Model();
  ASSERT_GT(rows.RowCount(), 1000u);
  EXPECT_LE(rows.MemoryBytes(), kBound);
  EXPECT_EQ(list.MsgCount(), kRows);
  EXPECT_EQ(list.MemoryTrimmed() + rows.RowCount(), kRows);
  // The newest rows stay, in order and whole.
  const std::uint64_t first = list.MemoryTrimmed();
  for (std::size_t i = 0; i < rows.RowCount(); i += 499) {
    const std::string text(rows.Text(i, TSyslogListModel::MessageColumn));
    EXPECT_EQ(text.substr(0, MessageOf(first + i).size() + 1), MessageOf(first + i) + ".")
        << "row " << i;
  }
}

// At the bound the list keeps as many rows as fit, less at most a chunk or
// two of storage: spares that rows left behind do not push out more rows.
TEST(MemoryBoundTest, TheListKeepsWhatFitsAtEveryDrain) {
  constexpr std::size_t kBound = 4 * 1024 * 1024;
  TMessageList list;
  list.SetMaxMsg(UINT32_MAX);
  list.SetMemoryBoundForTesting(kBound);
  TIdSysLogMessage message(nullptr);
  const TSyslogListModel& rows = *list.Model();
  double bytesPerRow = 0;
  for (std::uint64_t id = 0; id < 3 * kBound / 150;) {
    for (int i = 0; i < 64; ++i, ++id) {
      Read(message, "<13>Oct 11 22:14:15 host " + MessageOf(id % 10) + "." + std::string(100, 'x'));
      list.AddToBatch(message);
    }
    list.BatchEnd();
    list.DrainPending();
    if (list.MemoryTrimmed() == 0) {
      bytesPerRow = static_cast<double>(rows.MemoryBytes()) / static_cast<double>(rows.RowCount());
    } else {
      ASSERT_GE(static_cast<double>(rows.RowCount()) * bytesPerRow, 0.9 * kBound)
          << "after " << id << " rows, " << list.MemoryTrimmed() << " trimmed";
      ASSERT_LE(rows.MemoryBytes(), kBound);
    }
  }
  EXPECT_GT(list.MemoryTrimmed(), 0u);
}

// Appends `count` rows numbered from `id` on in one drain.
void Drain(TMessageList& list, TIdSysLogMessage& message, std::uint64_t& id, int count) {
  for (int i = 0; i < count; ++i, ++id) {
    Read(message, "<13>Oct 11 22:14:15 host " + MessageOf(id) + "." + std::string(id % 150, 'x'));
    list.AddToBatch(message);
  }
  list.BatchEnd();
  list.DrainPending();
}

// The bound is half of the machine's physical memory, and the rows keep to
// it: on a machine of 8 MiB they hold at most 4 MiB, and most of that.
TEST(MemoryBoundTest, TheBoundIsHalfOfThePhysicalMemory) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  ASSERT_GT(pages, 0);
  ASSERT_GT(pageSize, 0);
  TMessageList list;
  EXPECT_EQ(list.MemoryBound(),
            static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 2);
  list.SetPhysicalMemoryForTesting(0);  // unknown
  EXPECT_EQ(list.MemoryBound(), SIZE_MAX);
  constexpr std::size_t kPhysical = 8 * 1024 * 1024 + 1;
  list.SetPhysicalMemoryForTesting(kPhysical);
  ASSERT_EQ(list.MemoryBound(), kPhysical / 2);
  list.SetMaxMsg(UINT32_MAX);
  TIdSysLogMessage message(nullptr);
  std::uint64_t id = 0;
  while (list.MemoryTrimmed() == 0 && id < 1000000) Drain(list, message, id, 64);
  ASSERT_GT(list.MemoryTrimmed(), 0u);
  for (int drain = 0; drain < 50; ++drain) Drain(list, message, id, 64);
  EXPECT_LE(list.Model()->MemoryBytes(), kPhysical / 2);
  EXPECT_GE(list.Model()->MemoryBytes(), kPhysical / 2 * 3 / 4);
}

// At the bound a drain makes room before it inserts, in one removal from the
// front of about what the batch needs: a view shifts what it holds for the
// rows that leave, then appends. Inserting first and trimming after makes
// the view walk every row it holds at each drain.
TEST(MemoryBoundTest, ADrainAtTheBoundRemovesFromTheFrontBeforeItInserts) {
  TMessageList list;
  list.SetMaxMsg(UINT32_MAX);
  TIdSysLogMessage message(nullptr);
  std::uint64_t id = 0;
  while (list.Model()->RowCount() < 30000) Drain(list, message, id, 64);
  const std::size_t bound = list.Model()->MemoryBytes();
  list.SetMemoryBoundForTesting(bound);
  std::string told;
  std::size_t removed = 0;
  QObject::connect(list.Model(), &QAbstractItemModel::rowsRemoved,
                   [&](const QModelIndex&, int first, int last) {
                     told += '-';
                     removed += static_cast<std::size_t>(last - first + 1);
                   });
  QObject::connect(list.Model(), &QAbstractItemModel::rowsInserted, [&] { told += '+'; });
  QObject::connect(list.Model(), &QAbstractItemModel::modelReset, [&] { told += '0'; });
  for (int drain = 0; drain < 200; ++drain) {
    told.clear();
    removed = 0;
    const std::uint64_t trimmed = list.MemoryTrimmed();
    Drain(list, message, id, 64);
    ASSERT_TRUE(told == "+" || told == "-+") << "drain " << drain << ": " << told;
    // Storage goes by chunks of 64 KiB, a few hundred of these rows each.
    ASSERT_LE(removed, 2000u) << "drain " << drain;
    ASSERT_EQ(list.MemoryTrimmed() - trimmed, removed);
    ASSERT_LE(list.Model()->MemoryBytes(), bound);
  }
  EXPECT_EQ(list.MemoryTrimmed() + list.Model()->RowCount(), id);
  EXPECT_GT(list.MemoryTrimmed(), 0u);
}

// A list view places its rows at int pixel positions, so the list holds no
// more rows than it can address, whatever the limit: the oldest leave as at
// the memory bound and are counted with those.
TEST(MemoryBoundTest, RowsBeyondWhatTheViewCanAddressLeaveAndAreCounted) {
  TMessageList list;
  list.SetMaxMsg(UINT32_MAX);
  list.SetRowBoundForTesting(100);
  TIdSysLogMessage message(nullptr);
  std::uint64_t id = 0;
  Drain(list, message, id, 64);
  Drain(list, message, id, 64);   // beyond the bound
  Drain(list, message, id, 150);  // the whole batch does not fit
  const TSyslogListModel& rows = *list.Model();
  ASSERT_EQ(rows.RowCount(), 100u);
  EXPECT_EQ(list.MemoryTrimmed(), 178u);
  EXPECT_EQ(list.MsgCount(), 278u);
  const std::string first(rows.Text(0, TSyslogListModel::MessageColumn));
  EXPECT_EQ(first.substr(0, MessageOf(178).size() + 1), MessageOf(178) + ".");
  // Rows that a lower limit removes are not the bound's.
  list.SetMaxMsg(60);
  list.TrimList();
  Drain(list, message, id, 10);
  EXPECT_EQ(rows.RowCount(), 60u);
  EXPECT_EQ(list.MemoryTrimmed(), 178u);
}

using MemoryBoundWindowTest = WindowTest;

TEST_F(MemoryBoundWindowTest, ReceivedPanelTooltipCountsRowsRemovedAtTheBound) {
  Open();
  window->Messages->SetMaxMsg(UINT32_MAX);
  window->Messages->SetMemoryBoundForTesting(1);  // no row fits
  Send("<13>Oct 11 22:14:15 mymachine su: one");
  Send("<13>Oct 11 22:14:16 mymachine su: two");
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_EQ(RowCount(), 0);
  const QString tip = ToolTipAt(window->SBar->Panel(1));
  EXPECT_TRUE(tip.contains(
      QStringLiteral("Verarbeitung fehlgeschlagen: 0\nWegen Speichergrenze entfernt: 2\n")))
      << tip.toStdString();
}

}  // namespace
