// A batch whose storage cannot be had (no memory) fails before the list
// tells its views that rows come: an insertion begun and never ended leaves
// every view attached to the list broken. Each allocation of the append is
// failed in turn; the binary's replaced operator new fails it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <cstdint>
#include <deque>
#include <new>
#include <string>

#include "PackedBatch.h"
#include "PackedRows.h"
#include "SyslogListModel.h"
#include "ThreadAllocationCounter.h"

namespace {

// A row whose message is its number, then `bytes` letters.
TSyslogRow Row(std::uint64_t id, std::size_t bytes) {
  TSyslogRow row;
  row.Texts[TSyslogListModel::MessageColumn] = std::to_string(id) + std::string(bytes, 'm');
  row.Received = static_cast<double>(id);
  return row;
}

std::string MessageOf(const TSyslogListModel& model, std::size_t row) {
  return std::string(model.Text(row, TSyslogListModel::MessageColumn)).substr(0, 4);
}

// Counts the insertions that views were told of, begun and ended.
struct Insertions {
  explicit Insertions(TSyslogListModel& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, [this] { ++begun; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { ++ended; });
  }
  int begun = 0;
  int ended = 0;
};

struct Case {
  const char* name;
  std::size_t rowBytes;  // a row larger than a chunk takes a chunk of its own
  std::uint64_t rows;
};

TEST(ListModelAllocationFailureTest, AFailedBatchNeverLeavesAnInsertionOpen) {
  const Case cases[] = {{"rows that open chunks and blocks", 900, 1100},
                        {"rows larger than a chunk", 70000, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool appended = false;
    for (std::uint64_t allowed = 0; !appended && allowed < 200; ++allowed) {
      SCOPED_TRACE(testing::Message() << "allocation " << allowed << " fails");
      TSyslogListModel model;
      std::deque<TSyslogRow> batch;
      for (std::uint64_t id = 1000; id < 1010; ++id) batch.push_back(Row(id, c.rowBytes));
      model.AppendBatch(Packed(batch), 100000);  // warm: the model's own bookkeeping has its room
      batch.clear();
      for (std::uint64_t id = 2000; id < 2000 + c.rows; ++id) batch.push_back(Row(id, c.rowBytes));
      // As the hand-off queue gives it.
      const TPackedRows rows = Packed(batch);
      Insertions insertions(model);
      FailAllocationOnThisThreadAfter(allowed);
      try {
        model.AppendBatch(rows, 100000);
        appended = true;
      } catch (const std::bad_alloc&) {
      }
      StopFailingAllocations();
      ASSERT_EQ(insertions.begun, insertions.ended);
      if (!appended) {
        EXPECT_EQ(insertions.begun, 0);
        ASSERT_EQ(model.RowCount(), 10u);
        EXPECT_EQ(model.rowCount(), 10);
        EXPECT_EQ(MessageOf(model, 9), "1009");
        continue;
      }
      ASSERT_EQ(model.RowCount(), 10 + c.rows);
      EXPECT_EQ(MessageOf(model, 10), "2000");
      EXPECT_EQ(MessageOf(model, model.RowCount() - 1), std::to_string(1999 + c.rows));
    }
    EXPECT_TRUE(appended);
  }
}

}  // namespace
