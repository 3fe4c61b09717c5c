#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DateTime.h"
#include "KeyedHash.h"

// A sender as counted: host name and peer address, its count, how far that
// count may be above the truth, and the time of its last message.
struct TSenderCount {
  std::string Host;
  std::string Peer;
  // At least the sender's true count, at most Error more.
  std::uint64_t Count = 0;
  std::uint64_t Error = 0;
  TDateTime Last = 0;
};

// Counts messages per sender (host name with peer address) in bounded memory,
// by the space-saving algorithm: at most Capacity() senders are held; a new
// sender beyond that takes the place of one with the lowest count and starts
// from that count, which it may not deserve (its Error). So every count is at
// least the sender's true count and at most Error above it, every Error is at
// most Total() / Capacity(), and a sender with more than that many messages
// is always held. Until Capacity() senders were seen every count is exact.
//
// Counting a message is O(1) (a lookup in a hash table keyed at random and a
// step in a list of counts, kept sorted); memory grows with the senders held up to the bound and no
// further. Host names are counted by their first MaxHostBytes bytes.
// One thread at a time.
class TSenderCounter {
 public:
  static constexpr std::size_t DefaultCapacity = 10'000;
  static constexpr std::size_t MaxHostBytes = 255;

  // `key`: the hash table's key; a test gives one to replay a failure.
  explicit TSenderCounter(std::size_t capacity = DefaultCapacity, THashKey key = RandomHashKey());

  // When memory for a new key cannot be had, fails with the counts unchanged.
  void Count(std::string_view host, std::string_view peer, TDateTime at);
  // The `n` senders with the highest counts, highest first.
  std::vector<TSenderCount> Top(std::size_t n) const;
  // Forgets every sender.
  void Clear();

  std::size_t Capacity() const { return capacity_; }
  const THashKey& HashKey() const { return hashKey_; }
  std::size_t Size() const { return entries_.size(); }
  std::uint64_t Total() const { return total_; }
  // The most any count held is above the truth now: the lowest count once
  // the senders fill the bound, 0 before.
  std::uint64_t MaxError() const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // A sender; its key is the peer, a zero byte and the host, as the peer
  // holds no zero byte.
  struct Entry {
    std::string Key;
    std::uint64_t Hash = 0;
    std::uint64_t Error = 0;
    TDateTime Last = 0;
    std::uint32_t Group = kNone;
    std::uint32_t Prev = kNone;
    std::uint32_t Next = kNone;
  };
  // The senders of one count, in a list of groups by ascending count.
  struct Group {
    std::uint64_t Count = 0;
    std::uint32_t First = kNone;
    std::uint32_t Prev = kNone;
    std::uint32_t Next = kNone;
  };

  void ReserveStorage();
  static void MakeKey(std::string& key, std::string_view host, std::string_view peer);
  // The slot of `key` in the hash table, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view key, std::uint64_t hash) const;
  void EraseSlot(std::size_t slot);
  std::uint32_t NewEntry();
  std::uint32_t NewGroup(std::uint64_t count, std::uint32_t prev, std::uint32_t next);
  void FreeGroup(std::uint32_t group);
  void Unlink(std::uint32_t entry);
  void LinkInto(std::uint32_t entry, std::uint32_t group);
  void Increment(std::uint32_t entry);
  // A new sender with count 1 and no error.
  std::uint32_t AddFirst();
  // The sender that a new one replaces: one of the lowest count.
  std::uint32_t Replace();

  std::size_t capacity_;
  std::uint64_t total_ = 0;
  std::vector<Entry> entries_;
  std::vector<Group> groups_;
  std::vector<std::uint32_t> freeGroups_;
  std::uint32_t lowest_ = kNone;
  std::uint32_t highest_ = kNone;
  // Open addressing with linear probing: entry + 1, or 0 for an empty slot.
  // Senders choose their keys, so the hash is keyed at random: they cannot
  // pile their keys onto one run of slots.
  THashKey hashKey_;
  std::vector<std::uint32_t> table_;
  std::string key_;
  // Room for the next key that is longer than the one it replaces.
  std::string spareKey_;
};
