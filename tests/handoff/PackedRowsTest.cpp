#include "PackedRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SharedRowTexts.h"
#include "TestRow.h"

namespace {

TSyslogRow Row(std::uint64_t id, std::size_t messageBytes = 40) {
  return TestRow({.Date = "3/5/24 10:00:00 am",
                  .Peer = "192.0.2.7",
                  .Priority = "134",
                  .Facility = "",
                  .Severity = "",
                  .Message = std::to_string(id) + std::string(messageBytes, 'm'),
                  .Received = static_cast<double>(id)});
}

// Rows whose ids and sizes vary so that they fill chunks unevenly.
std::size_t MessageBytesOf(std::uint64_t id) { return 20 + (id * 7919) % 1000; }

void ExpectRow(const TPackedRows& rows, std::size_t at, const TSyslogRow& expected) {
  const TSyslogRow got = rows.Row(at);
  EXPECT_EQ(got.Texts, expected.Texts) << "row " << at;
  EXPECT_EQ(got.Received, expected.Received) << "row " << at;
}

// Texts of any content and length come back byte for byte: empty, zero bytes,
// shared vocabulary texts, and a text too long for the row's record.
TEST(PackedRowsTest, EveryTextComesBackAsItWent) {
  const std::string zeros("a\0b\0", 4);
  const std::string huge(70000, 'h');
  TPackedRows rows;
  TRowTexts shared;
  shared.Texts = {"d", "s", "", "0", "", "", "msg"};
  ShareVocabulary(shared, sfLocalUseZero, slInformational);
  shared.Received = 1.5;
  rows.Append(shared);
  TSyslogRow binary = Row(2);
  binary.Texts[6] = zeros;
  rows.Append(binary);
  TSyslogRow big = Row(3);
  big.Texts[2] = huge;
  rows.Append(big);
  shared.Shared[4] = 0;  // the same texts, now copied
  rows.Append(shared);

  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.Text(0, 4), "local use 0  (local0)");
  EXPECT_EQ(rows.Text(0, 5), "Informational: informational messages");
  EXPECT_EQ(rows.Text(0, 6), "msg");
  EXPECT_EQ(rows.Received(0), 1.5);
  ExpectRow(rows, 1, binary);
  ExpectRow(rows, 2, big);
  EXPECT_EQ(rows.Text(3, 4), "local use 0  (local0)");
  TPackedRows copy;
  copy.Append(rows, 1, 3);
  ASSERT_EQ(copy.size(), 3u);
  ExpectRow(copy, 0, binary);
  ExpectRow(copy, 1, big);
  EXPECT_EQ(copy.Text(2, 5), "Informational: informational messages");
}

// Read in one go, a row's texts are what Text gives, and the texts the row
// holds itself lie together: shared, long and empty texts alike.
TEST(PackedRowsTest, StoredTextsAreTheTextsWithTheOwnOnesTogether) {
  TPackedRows rows;
  TRowTexts shared;
  shared.Texts = {"d", "", "host", "0", "", "", "msg", "id", "", "ts"};
  ShareVocabulary(shared, sfKernel, slError);
  rows.Append(shared);
  TSyslogRow big = Row(3);
  big.Texts[6] = std::string(70000, 'h');
  rows.Append(big);
  rows.Append(Row(4));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (const int count : {7, TPackedRows::TextCount}) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", " << count << " texts");
      TStoredTexts stored;
      rows.StoredTexts(row, count, stored);
      std::string own;
      for (int text = 0; text < count; ++text) {
        const auto i = static_cast<std::size_t>(text);
        EXPECT_EQ(stored.Texts[i], rows.Text(row, text));
        if (stored.Shared[i] == 0) {
          EXPECT_EQ(stored.Texts[i].data(), stored.Own.data() + own.size());
          own += stored.Texts[i];
        } else {
          EXPECT_EQ(SharedText(stored.Shared[i]), stored.Texts[i]);
        }
      }
      EXPECT_EQ(stored.Own, own);
    }
  }
}

// Runs of rows cover the rows in order, and each row's texts lie between its
// start and the next row's, also after rows left the back and a long row.
TEST(PackedRowsTest, RunsHoldTheirRowsInOrder) {
  TPackedRows rows;
  for (std::uint64_t id = 0; id < 900; ++id) {
    TSyslogRow row = Row(id, MessageBytesOf(id));
    if (id == 300) row.Texts[6] = std::string(70000, 'h');
    rows.Append(row);
    if (id == 500) rows.PopBack(3);
  }
  rows.PopFront(10);
  for (const std::size_t first : {std::size_t{0}, std::size_t{5}, std::size_t{280}}) {
    std::size_t row = first;
    while (row < rows.size()) {
      std::string_view run;
      const std::size_t count = rows.Run(row, rows.size() - row, run);
      ASSERT_GE(count, 1u);
      ASSERT_LE(row + count, rows.size());
      for (std::size_t i = row; i < row + count; ++i) {
        const char* start = rows.RowStart(i);
        const char* end = i + 1 < row + count ? rows.RowStart(i + 1) : run.data() + run.size();
        ASSERT_LE(run.data(), start);
        ASSERT_LE(start, end);
        TStoredTexts stored;
        rows.StoredTexts(i, TPackedRows::TextCount, stored);
        EXPECT_LE(start, stored.Own.data()) << "row " << i;
        EXPECT_LE(stored.Own.data() + stored.Own.size(), end) << "row " << i;
      }
      row += count;
    }
  }
  std::string_view some;
  EXPECT_EQ(rows.Run(0, 2, some), 2u);  // never more than asked
}

// The first row of the chunk that holds the newest row, as runs tell it.
std::size_t FirstRowOfLastChunk(const TPackedRows& rows) {
  std::size_t row = 0;
  for (;;) {
    std::string_view run;
    const std::size_t count = rows.Run(row, rows.size() - row, run);
    if (row + count == rows.size()) return row;
    row += count;
  }
}

// Every row is the expected one, and runs cover the rows in order, each row's
// own texts lying inside its run between its start and the next row's.
void ExpectRowsAndRuns(const TPackedRows& rows, const std::vector<TSyslogRow>& expected) {
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ExpectRow(rows, i, expected[i]);
  for (std::size_t row = 0; row < rows.size();) {
    std::string_view run;
    const std::size_t count = rows.Run(row, rows.size() - row, run);
    ASSERT_GE(count, 1u);
    ASSERT_LE(row + count, rows.size());
    ASSERT_EQ(rows.RowStart(row), run.data()) << "row " << row;
    for (std::size_t i = row; i < row + count; ++i) {
      const char* end = i + 1 < row + count ? rows.RowStart(i + 1) : run.data() + run.size();
      TStoredTexts stored;
      rows.StoredTexts(i, TPackedRows::TextCount, stored);
      ASSERT_LE(rows.RowStart(i), stored.Own.data()) << "row " << i << " of the run at " << row;
      ASSERT_LE(stored.Own.data() + stored.Own.size(), end)
          << "row " << i << " of the run at " << row;
    }
    row += count;
  }
}

// Rows that leave at the back across a chunk and a block boundary take their
// chunk and block with them: rows appended after go on in order, and the
// runs still tell which rows lie together.
TEST(PackedRowsTest, RowsAppendedAfterPopBackAcrossAChunkKeepOrderAndRuns) {
  TPackedRows rows;
  std::vector<TSyslogRow> expected;
  auto append = [&](std::uint64_t id) {
    expected.push_back(Row(id, MessageBytesOf(id)));
    rows.Append(expected.back());
  };
  for (std::uint64_t id = 0; id < 1100; ++id) append(id);
  const std::size_t lastChunk = FirstRowOfLastChunk(rows);
  ASSERT_GT(lastChunk, 5u);
  const std::size_t kept = std::min<std::size_t>(lastChunk - 5, TPackedRows::BlockRows - 4);
  rows.PopBack(rows.size() - kept);
  expected.resize(kept);
  ASSERT_NO_FATAL_FAILURE(ExpectRowsAndRuns(rows, expected));
  // The kept chunk was full when the next one began, so this row needs a
  // chunk of its own, and the next rows follow it there.
  expected.push_back(Row(4999, 60000));
  rows.Append(expected.back());
  for (std::uint64_t id = 5000; id < 5600; ++id) append(id);
  std::string_view run;
  EXPECT_EQ(rows.Run(kept - 1, 2, run), 1u) << "the kept rows' run ends at the new chunk";
  EXPECT_EQ(rows.Run(kept, 2, run), 2u);
  ASSERT_NO_FATAL_FAILURE(ExpectRowsAndRuns(rows, expected));
  rows.PopBack(300);  // and once more, within the new chunks
  expected.resize(expected.size() - 300);
  for (std::uint64_t id = 9000; id < 9400; ++id) append(id);
  ExpectRowsAndRuns(rows, expected);
  EXPECT_EQ(rows.MemoryBytes(), rows.WalkedMemoryBytes());
}

// A list at its limit: rows go at the end and leave at the front across
// chunk and block boundaries, in order, and the storage stops growing.
TEST(PackedRowsTest, AListAtItsLimitKeepsOrderAndStopsGrowing) {
  constexpr std::size_t kLimit = 3000;
  TPackedRows rows;
  std::uint64_t next = 0;
  std::size_t warmedUp = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 517; ++i, ++next) rows.Append(Row(next, MessageBytesOf(next)));
    if (rows.size() > kLimit) rows.PopFront(rows.size() - kLimit);
    if (round == 20) warmedUp = rows.MemoryBytes();
    ASSERT_LE(rows.SpareChunks(), rows.size() / TPackedRows::RowsPerSpare);
  }
  ASSERT_EQ(rows.size(), kLimit);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::uint64_t id = next - kLimit + i;
    ExpectRow(rows, i, Row(id, MessageBytesOf(id)));
  }
  // Row sizes vary, so the chunks in use may differ by a few.
  EXPECT_LE(rows.MemoryBytes(), warmedUp + 4 * TPackedRows::ChunkBytes);
}

// Per row: its text bytes and 64 bytes at most, once the list is large.
TEST(PackedRowsTest, ARowCostsItsBytesAndLittleMore) {
  TPackedRows rows;
  std::size_t textBytes = 0;
  TRowTexts texts;
  texts.Texts = {"16.12.2026 10:00:00", "192.0.2.7", "sw-access-03", "134", "", "", ""};
  texts.Shared[4] = SharedFacilityText(sfLocalUseZero);
  texts.Shared[5] = SharedSeverityText(slInformational);
  std::string message;
  constexpr std::size_t kRows = 200000;
  for (std::size_t id = 0; id < kRows; ++id) {
    message.assign(20 + (id * 7919) % 200, 'm');
    texts.Texts[6] = message;
    rows.Append(texts);
    for (std::size_t i = 0; i < texts.Texts.size(); ++i) {
      if (texts.Shared[i] == 0) textBytes += texts.Texts[i].size();
    }
  }
  EXPECT_LE(rows.MemoryBytes(), textBytes + 64 * kRows);
}

TEST(PackedRowsTest, LeavingRowsFreeTheirStorageBeyondTheSpareBound) {
  TPackedRows rows;
  for (std::uint64_t id = 0; id < 20000; ++id) rows.Append(Row(id, MessageBytesOf(id)));
  const std::size_t full = rows.MemoryBytes();
  rows.PopFront(19000);
  EXPECT_LE(rows.SpareChunks(), 1u);
  EXPECT_LT(rows.MemoryBytes(), full / 10);
  ExpectRow(rows, 0, Row(19000, MessageBytesOf(19000)));
  rows.PopFront(5000);  // beyond the size: all
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows.SpareChunks(), 0u);
  rows.Append(Row(7));
  ExpectRow(rows, 0, Row(7));

  TPackedRows handOff(4);  // keeps a few spares for the next rows
  for (std::uint64_t id = 0; id < 2000; ++id) handOff.Append(Row(id, 900));
  handOff.Clear();
  EXPECT_EQ(handOff.SpareChunks(), 4u);
}

}  // namespace

// The storage is a running total: it must come out as the sum over every
// chunk and block, spares and ready storage included, whatever rows came and
// went, and a reservation must hold what the rows then take.
TEST(PackedRowsTest, TheRunningTotalOfTheStorageIsWhatEveryChunkHolds) {
  std::uint64_t state = 12345;
  auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  TPackedRows rows(2);
  TPackedRows other;
  std::uint64_t id = 0;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    switch (next(9)) {
      case 0: {
        const std::size_t count = next(rows.size() + 2);
        const std::size_t after = rows.MemoryBytesAfterPopFront(count);
        rows.PopFront(count);
        rows.ReleaseSpares();
        ASSERT_LE(rows.MemoryBytes(), after);
        break;
      }
      case 1:
        rows.PopBack(next(rows.size() / 4 + 2));
        break;
      case 2:
        if (next(10) == 0) rows.Clear();
        break;
      case 3:
        if (next(5) == 0) rows.ReleaseSpares();
        break;
      case 4: {
        TPackedRows::Room room = rows.StartRoom();
        const std::uint64_t count = next(300);
        for (std::uint64_t i = 0; i < count; ++i) {
          room.Add(TPackedRows::StoredBytes(Row(id + i, MessageBytesOf(id + i))));
        }
        rows.Reserve(room);
        const std::size_t reserved = rows.MemoryBytes();
        for (std::uint64_t i = 0; i < count; ++i, ++id) rows.Append(Row(id, MessageBytesOf(id)));
        ASSERT_EQ(rows.MemoryBytes(), reserved) << "the reservation fell short";
        break;
      }
      case 5:
        if (next(20) == 0) rows.Append(Row(id++, 70000));  // a chunk of its own
        break;
      case 6:
        if (next(10) == 0) rows.swap(other);
        break;
      default:
        for (std::uint64_t n = next(400); n > 0; --n, ++id)
          rows.Append(Row(id, MessageBytesOf(id)));
    }
    ASSERT_EQ(rows.MemoryBytes(), rows.WalkedMemoryBytes());
    ASSERT_EQ(other.MemoryBytes(), other.WalkedMemoryBytes());
  }
}
