// What the rows report as their memory is what the heap holds for them, as
// the binary's replaced operator new measures it: the list's memory bound
// rests on that report.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "PackedRows.h"
#include "SharedRowTexts.h"
#include "TestRow.h"
#include "ThreadAllocationCounter.h"

namespace {

// Rows as the window stores them: short texts, the vocabulary shared.
void AppendRows(TPackedRows& rows, std::size_t count) {
  TRowTexts texts;
  texts.Texts = {"16.12.2026 10:00:00", "192.0.2.7", "sw-access-03", "134", "", "", ""};
  ShareVocabulary(texts, sfLocalUseZero, slInformational);
  std::string message;
  for (std::size_t id = 0; id < count; ++id) {
    message = "app[" + std::to_string(id) + "]: " + std::string(10 + id % 50, 'm');
    texts.Texts[6] = message;
    rows.Append(texts);
  }
}

void ExpectReportedBytesWithinATenthOfTheHeap(std::size_t count, std::size_t popFront) {
  SCOPED_TRACE(testing::Message() << count << " rows, " << popFront << " popped");
  CountAllocationsOnThisThread();
  const std::int64_t before = CountedLiveBytes();
  auto rows = std::make_unique<TPackedRows>();
  AppendRows(*rows, count);
  rows->PopFront(popFront);
  const auto heap = static_cast<double>(CountedLiveBytes() - before);
  const auto reported = static_cast<double>(rows->MemoryBytes());
  EXPECT_GE(reported, 0.9 * heap) << "reported " << reported << ", heap " << heap;
  EXPECT_LE(reported, 1.1 * heap) << "reported " << reported << ", heap " << heap;
}

TEST(PackedRowsMemoryTest, ReportedBytesAreWhatTheHeapHoldsForManyRows) {
  (void)SharedText(SharedFacilityText(sfLocalUseZero));  // the vocabulary is the program's
  ExpectReportedBytesWithinATenthOfTheHeap(200000, 0);
  ExpectReportedBytesWithinATenthOfTheHeap(200000, 150000);  // spares kept
}

}  // namespace
