#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SenderCounter.h"

namespace {

using Sender = std::pair<std::string, std::string>;  // host, peer

// The hash key as SENDER_HASH_KEY gives it: two words of 16 hex digits,
// joined by ":".
std::string KeyText(const THashKey& key) {
  char text[40];
  std::snprintf(text, sizeof text, "%016" PRIx64 ":%016" PRIx64, key[0], key[1]);
  return text;
}

// The key of this run: SENDER_HASH_KEY replays a failure, else a random one.
THashKey TestHashKey() {
  const char* given = std::getenv("SENDER_HASH_KEY");
  THashKey key{};
  if (given != nullptr && std::sscanf(given, "%" SCNx64 ":%" SCNx64, &key[0], &key[1]) == 2) {
    return key;
  }
  return RandomHashKey();
}

// Where a sender lands in the table depends on the hash key, chosen at random
// for each test: a failure names its key, so that it can be replayed.
class SenderCounterTest : public ::testing::Test {
 protected:
  const THashKey key = TestHashKey();

 private:
  ::testing::ScopedTrace trace_{
      __FILE__, __LINE__,
      "hash key " + KeyText(key) + " (SENDER_HASH_KEY=" + KeyText(key) + " replays it)"};
};

// The peer address of sender number `n` in 127.0.0.0/8, as a flood of
// spoofed addresses would bring them.
std::string Peer(std::uint32_t n) {
  return "127." + std::to_string((n >> 16) & 0xFF) + "." + std::to_string((n >> 8) & 0xFF) + "." +
         std::to_string(n & 0xFF);
}

TEST_F(SenderCounterTest, FewerSendersThanTheBoundAreCountedExactly) {
  TSenderCounter counter(100, key);
  // Sender i sends i + 1 messages, interleaved.
  for (int round = 0; round < 50; ++round) {
    for (int i = round; i < 50; ++i)
      counter.Count("host" + std::to_string(i), Peer(static_cast<std::uint32_t>(i)), round);
  }
  const std::vector<TSenderCount> top = counter.Top(10);
  ASSERT_EQ(top.size(), 10u);
  for (std::size_t k = 0; k < top.size(); ++k) {
    const int i = 49 - static_cast<int>(k);
    EXPECT_EQ(top[k].Host, "host" + std::to_string(i));
    EXPECT_EQ(top[k].Peer, Peer(static_cast<std::uint32_t>(i)));
    EXPECT_EQ(top[k].Count, static_cast<std::uint64_t>(i + 1));
    EXPECT_EQ(top[k].Error, 0u);
    EXPECT_EQ(top[k].Last, static_cast<TDateTime>(i));
  }
  EXPECT_EQ(counter.Size(), 50u);
  EXPECT_EQ(counter.MaxError(), 0u);
}

TEST_F(SenderCounterTest, TheSameHostFromAnotherPeerIsAnotherSender) {
  TSenderCounter counter(TSenderCounter::DefaultCapacity, key);
  counter.Count("router", "10.0.0.1", 1);
  counter.Count("router", "10.0.0.2", 2);
  counter.Count("router", "10.0.0.2", 3);
  counter.Count("10.0.0.1", "router", 4);  // no mix-up of host and peer
  const std::vector<TSenderCount> top = counter.Top(10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].Peer, "10.0.0.2");
  EXPECT_EQ(top[0].Count, 2u);
  EXPECT_EQ(top[0].Last, 3.0);
  EXPECT_EQ(counter.Total(), 4u);
}

// A million messages, each from a new spoofed address but for 127.0.0.9,
// which sends 5 %, and nine more that send 2 % down to 0.4 %: the bound
// holds throughout, and the top 10 name the heavy senders in order, each
// with a count within its stated error of the truth.
TEST_F(SenderCounterTest, TheBoundHoldsUnderAMillionSendersAndTheTopTenNameTheHeavyOnes) {
  TSenderCounter counter(TSenderCounter::DefaultCapacity, key);
  std::map<Sender, std::uint64_t> truth;
  std::vector<std::pair<std::uint32_t, int>> heavy = {{9, 50}};  // per 1000 messages
  for (std::uint32_t h = 1; h <= 9; ++h) heavy.emplace_back(h * 1000, 22 - 2 * static_cast<int>(h));
  std::uint32_t spoofed = 1u << 20;
  std::size_t largest = 0;
  for (std::uint64_t i = 0; i < 1'000'000; ++i) {
    const int slot = static_cast<int>(i % 1000);
    std::uint32_t peer = spoofed;
    int from = 0;
    for (const auto& [address, perMille] : heavy) {
      if (slot >= from && slot < from + perMille) peer = address;
      from += perMille;
    }
    if (peer == spoofed) ++spoofed;
    counter.Count("host", Peer(peer), static_cast<TDateTime>(i));
    if (peer < (1u << 20)) ++truth[{"host", Peer(peer)}];
    largest = std::max(largest, counter.Size());
  }
  EXPECT_EQ(largest, TSenderCounter::DefaultCapacity);
  EXPECT_EQ(counter.Total(), 1'000'000u);
  EXPECT_LE(counter.MaxError(), counter.Total() / counter.Capacity());
  const std::vector<TSenderCount> top = counter.Top(10);
  ASSERT_EQ(top.size(), 10u);
  for (std::size_t k = 0; k < heavy.size(); ++k) {
    const std::string peer = Peer(heavy[k].first);
    EXPECT_EQ(top[k].Peer, peer) << "place " << k;
    const std::uint64_t exact = truth[{"host", peer}];
    EXPECT_GE(top[k].Count, exact) << peer;
    EXPECT_LE(top[k].Count - top[k].Error, exact) << peer;
    EXPECT_LE(top[k].Error, counter.MaxError()) << peer;
  }
  EXPECT_EQ(top[0].Peer, "127.0.0.9");
}

// Against exact counts on skewed random streams with a small bound: every
// sender held has Count - Error <= true <= Count, Error <= Total / Capacity,
// and every sender above that share is held.
TEST_F(SenderCounterTest, EveryCountLiesWithinTheErrorItStates) {
  struct Case {
    std::size_t capacity;
    int senders;
    double skew;
    unsigned seed;
  };
  const Case cases[] = {
      {100, 5000, 1.1, 1}, {100, 500, 0.8, 2}, {50, 100000, 1.3, 3}, {10, 30, 1.0, 4}};
  for (const Case& c : cases) {
    std::mt19937 random(c.seed);
    std::vector<double> weights;
    for (int i = 1; i <= c.senders; ++i) weights.push_back(1.0 / std::pow(i, c.skew));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    TSenderCounter counter(c.capacity, key);
    std::map<std::string, std::uint64_t> truth;
    constexpr int kMessages = 200'000;
    for (int i = 0; i < kMessages; ++i) {
      const std::string peer = Peer(static_cast<std::uint32_t>(pick(random)));
      counter.Count("h", peer, i);
      ++truth[peer];
    }
    const std::uint64_t bound = kMessages / c.capacity;
    EXPECT_LE(counter.MaxError(), bound) << c.seed;
    const std::vector<TSenderCount> held = counter.Top(c.capacity);
    EXPECT_LE(held.size(), c.capacity);
    std::map<std::string, const TSenderCount*> byPeer;
    for (std::size_t k = 0; k < held.size(); ++k) {
      const TSenderCount& sender = held[k];
      byPeer[sender.Peer] = &sender;
      if (k > 0) {
        EXPECT_LE(sender.Count, held[k - 1].Count) << c.seed;
      }
      EXPECT_GE(sender.Count, truth[sender.Peer]) << c.seed << " " << sender.Peer;
      EXPECT_LE(sender.Count - sender.Error, truth[sender.Peer]) << c.seed << " " << sender.Peer;
      EXPECT_LE(sender.Error, counter.MaxError()) << c.seed;
    }
    for (const auto& [peer, count] : truth) {
      if (count > bound) {
        EXPECT_TRUE(byPeer.count(peer)) << c.seed << " misses " << peer;
      }
    }
  }
}

TEST_F(SenderCounterTest, LongHostNamesAreCountedByTheirFirst255Bytes) {
  TSenderCounter counter(TSenderCounter::DefaultCapacity, key);
  const std::string prefix(TSenderCounter::MaxHostBytes, 'h');
  counter.Count(prefix + "a", "10.0.0.1", 1);
  counter.Count(prefix + "b", "10.0.0.1", 2);
  const std::vector<TSenderCount> top = counter.Top(10);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].Host, prefix);
  EXPECT_EQ(top[0].Count, 2u);
}

// The cut falls on bytes, also inside a character of UTF-8: hosts that share
// their first 255 bytes are one sender, shown by those bytes, and a host that
// ends where the other's cut character begins is another.
TEST_F(SenderCounterTest, AHostNameCutInsideAUtf8CharacterCountsByItsFirst255BytesAlike) {
  TSenderCounter counter(TSenderCounter::DefaultCapacity, key);
  const std::string start(TSenderCounter::MaxHostBytes - 1, 'h');
  counter.Count(start +
                    "\xC3\xBC"
                    "tail",
                "10.0.0.1", 1);  // "ü", cut after its first byte
  counter.Count(start +
                    "\xC3\xB6"
                    "other",
                "10.0.0.1", 2);         // "ö": the same first byte
  counter.Count(start, "10.0.0.1", 3);  // whole, and one byte shorter
  const std::vector<TSenderCount> top = counter.Top(10);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].Host, start + "\xC3");
  EXPECT_EQ(top[0].Count, 2u);
  EXPECT_EQ(top[0].Last, 2.0);
  EXPECT_EQ(top[1].Host, start);
  EXPECT_EQ(top[1].Count, 1u);
}

// Without a key given, each counter draws its own, which no sender can know.
TEST(SenderCounterKeyTest, WithoutAKeyEachCounterDrawsItsOwn) {
  EXPECT_NE(TSenderCounter().HashKey(), TSenderCounter().HashKey());
  const THashKey key{1, 2};
  EXPECT_EQ(TSenderCounter(10, key).HashKey(), key);
}

TEST_F(SenderCounterTest, ClearStartsOver) {
  TSenderCounter counter(3, key);
  for (int i = 0; i < 10; ++i) counter.Count("h", Peer(static_cast<std::uint32_t>(i)), i);
  counter.Clear();
  EXPECT_EQ(counter.Size(), 0u);
  EXPECT_EQ(counter.Total(), 0u);
  EXPECT_TRUE(counter.Top(10).empty());
  counter.Count("h", "10.0.0.1", 1);
  counter.Count("h", "10.0.0.1", 2);
  const std::vector<TSenderCount> top = counter.Top(10);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].Count, 2u);
  EXPECT_EQ(top[0].Error, 0u);
}

}  // namespace
