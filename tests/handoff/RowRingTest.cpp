/*
 * Checks the order of rows in a ring through wrapping and growth, the reuse of string storage by
 * later rows, and popping more rows than there are, with each push writing its text into the slot
 * that PushBack hands out.
 */
#include "RowRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Contents(const TRowRing& ring) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < ring.size(); ++i) texts.push_back(ring[i].Texts[0]);
  return texts;
}

void Push(TRowRing& ring, const std::string& text) { ring.PushBack().Texts[0] = text; }

TEST(RowRingTest, KeepsOrderWhenItWrapsAndWhenItGrowsWhileWrapped) {
  TRowRing ring;
  for (const char* text : {"a", "b", "c"}) Push(ring, text);
  ring.PopFront(2);
  Push(ring, "d");
  Push(ring, "e");  // wraps into the slots left by a and b
  EXPECT_EQ(ring.Capacity(), 3u);
  EXPECT_EQ(Contents(ring), (std::vector<std::string>{"c", "d", "e"}));
  Push(ring, "f");  // full and wrapped: grows
  EXPECT_EQ(Contents(ring), (std::vector<std::string>{"c", "d", "e", "f"}));
  EXPECT_EQ(ring.front().Texts[0], "c");
  EXPECT_EQ(ring.back().Texts[0], "f");
}

TEST(RowRingTest, RowsThatLeaveGiveTheirStorageToTheRowsThatCome) {
  TRowRing ring;
  const std::string longText(500, 'x');
  Push(ring, longText);
  // 500 characters exceed a string's inline buffer, so this address is on the heap; finding it
  // again below shows that the slot kept its string instead of making a new one.
  const char* storage = ring[0].Texts[0].data();
  ring.PopFront(1);
  TSyslogRow& reused = ring.PushBack();
  EXPECT_EQ(reused.Texts[0], longText);  // stale until the caller fills it
  reused.Texts[0] = "short";
  EXPECT_EQ(ring[0].Texts[0].data(), storage);
  ring.Clear();
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(ring.Capacity(), 1u);
}

TEST(RowRingTest, PopFrontBeyondTheSizeEmptiesTheRing) {
  TRowRing ring;
  Push(ring, "a");
  ring.PopFront(5);
  EXPECT_TRUE(ring.empty());
  // A push after the oversized pop shows that the ring's position is still usable.
  Push(ring, "b");
  EXPECT_EQ(Contents(ring), std::vector<std::string>{"b"});
}

}  // namespace
