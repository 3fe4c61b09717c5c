/*
 * Holds senders in entries_, finds them by hash through table_, and links each into the group of
 * its count; the groups form a list from lowest_ to highest_. Count looks the key up, moves a
 * known sender one count up, or else adds or replaces one and then enters it in the table. Links
 * are indexes, not pointers, with kNone for no neighbour. Top walks the groups down from highest_.
 */
#include "SenderCounter.h"

#include <algorithm>
#include <bit>

// A capacity of 0 becomes 1, so that a full counter has a sender to replace and the table is never
// made empty.
TSenderCounter::TSenderCounter(std::size_t capacity, THashKey key)
    : capacity_(std::max<std::size_t>(capacity, 1)), hashKey_(key) {}

// The first zero byte ends the peer, so Top can split the key again even if the host holds zero
// bytes itself.
void TSenderCounter::MakeKey(std::string& key, std::string_view host, std::string_view peer) {
  key.assign(peer);
  key.push_back('\0');
  key.append(host.substr(0, MaxHostBytes));
}

std::size_t TSenderCounter::SlotOf(std::string_view key, std::uint64_t hash) const {
  // The size is a power of two, so the mask wraps the probe around. The table must have been made
  // already; it is at most half full, so an empty slot ends the search.
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = table_[slot];
    if (held == 0) return slot;
    const Entry& entry = entries_[held - 1];
    if (entry.Hash == hash && entry.Key == key) return slot;
  }
}

// Backward-shift deletion keeps every probe sequence unbroken without markers.
void TSenderCounter::EraseSlot(std::size_t slot) {
  const std::size_t mask = table_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t next = (hole + 1) & mask; table_[next] != 0; next = (next + 1) & mask) {
    // With mask 7, a hole at 7 and an entry at 1: home 6 gives 3 >= 2, so it moves into the hole;
    // home 0 gives 1 >= 2, so it stays, because a search from 0 would not pass slot 7.
    const std::size_t home = entries_[table_[next] - 1].Hash & mask;
    // Moves back unless its home lies after the hole, cyclically.
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      table_[hole] = table_[next];
      hole = next;
    }
  }
  table_[hole] = 0;
}

std::uint32_t TSenderCounter::NewEntry() {
  entries_.emplace_back();
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

// Inserts between prev and next, which must be neighbours with counts below and above the new one;
// kNone makes it the lowest or highest. The group starts empty, so the caller links a sender into
// it at once.
std::uint32_t TSenderCounter::NewGroup(std::uint64_t count, std::uint32_t prev,
                                       std::uint32_t next) {
  std::uint32_t group;
  if (!freeGroups_.empty()) {
    group = freeGroups_.back();
    freeGroups_.pop_back();
  } else {
    groups_.emplace_back();
    group = static_cast<std::uint32_t>(groups_.size() - 1);
  }
  groups_[group] = Group{count, kNone, prev, next};
  if (prev != kNone) {
    groups_[prev].Next = group;
  } else {
    lowest_ = group;
  }
  if (next != kNone) {
    groups_[next].Prev = group;
  } else {
    highest_ = group;
  }
  return group;
}

// The group must have no senders left. Its index is reused before groups_ grows, and as groups in
// use never outnumber senders, groups_ stays within its reservation.
void TSenderCounter::FreeGroup(std::uint32_t group) {
  const Group& gone = groups_[group];
  if (gone.Prev != kNone) {
    groups_[gone.Prev].Next = gone.Next;
  } else {
    lowest_ = gone.Next;
  }
  if (gone.Next != kNone) {
    groups_[gone.Next].Prev = gone.Prev;
  } else {
    highest_ = gone.Prev;
  }
  freeGroups_.push_back(group);
}

// Leaves e.Group as it was and does not free a group it empties; that is the caller's part.
void TSenderCounter::Unlink(std::uint32_t entry) {
  Entry& e = entries_[entry];
  if (e.Prev != kNone) {
    entries_[e.Prev].Next = e.Next;
  } else {
    groups_[e.Group].First = e.Next;
  }
  if (e.Next != kNone) entries_[e.Next].Prev = e.Prev;
  e.Prev = e.Next = kNone;
}

void TSenderCounter::LinkInto(std::uint32_t entry, std::uint32_t group) {
  Entry& e = entries_[entry];
  Group& g = groups_[group];
  e.Group = group;
  e.Prev = kNone;
  e.Next = g.First;
  if (g.First != kNone) entries_[g.First].Prev = entry;
  g.First = entry;
}

void TSenderCounter::Increment(std::uint32_t entry) {
  const std::uint32_t from = entries_[entry].Group;
  const std::uint64_t count = groups_[from].Count + 1;
  const std::uint32_t next = groups_[from].Next;
  // Taken before Unlink, which changes both links it reads.
  const bool alone = groups_[from].First == entry && entries_[entry].Next == kNone;
  // From count 3 with a group of 4 next, the sender joins that group. If the next is 7, a lone
  // sender's group becomes 4 itself, while one of several gets a new group of 4 in between.
  if (next != kNone && groups_[next].Count == count) {
    Unlink(entry);
    LinkInto(entry, next);
    if (alone) FreeGroup(from);
  } else if (alone) {
    groups_[from].Count = count;  // the group moves up with its only sender
  } else {
    Unlink(entry);
    LinkInto(entry, NewGroup(count, from, next));
  }
}

std::uint32_t TSenderCounter::AddFirst() {
  const std::uint32_t entry = NewEntry();
  entries_[entry].Error = 0;
  // NewGroup sets lowest_, so the sender is linked into a group of count 1 either way.
  if (lowest_ == kNone || groups_[lowest_].Count != 1) NewGroup(1, kNone, lowest_);
  LinkInto(entry, lowest_);
  return entry;
}

std::uint32_t TSenderCounter::Replace() {
  const std::uint32_t entry = groups_[lowest_].First;
  Entry& e = entries_[entry];
  // Needs the old key and hash, which Count overwrites only after this returns.
  EraseSlot(SlotOf(e.Key, e.Hash));
  // Read before Increment, which may raise this very group's count. With a lowest count of 5, the
  // new sender starts at count 6 with error 5.
  e.Error = groups_[lowest_].Count;
  Increment(entry);
  return entry;
}

void TSenderCounter::Count(std::string_view host, std::string_view peer, TDateTime at) {
  // Comes first because SlotOf derives its mask from the table's size.
  ReserveStorage();
  MakeKey(key_, host, peer);
  const std::uint64_t hash = KeyedHash(hashKey_, key_);
  std::size_t slot = SlotOf(key_, hash);
  if (table_[slot] != 0) {
    const std::uint32_t entry = table_[slot] - 1;
    entries_[entry].Last = at;
    Increment(entry);
    ++total_;
    return;
  }
  // Room in steps of 64 bytes, so that keys of like length replace each
  // other without allocating; had before anything changes.
  if (spareKey_.capacity() < key_.size()) spareKey_.reserve((key_.size() | 63) + 1);
  const bool full = Size() >= capacity_;
  const std::uint32_t entry = full ? Replace() : AddFirst();
  Entry& e = entries_[entry];
  // The spare has room for this key, so the assignment below does not allocate after the lists
  // have changed. A 70-byte key had 128 bytes reserved; the entry's shorter buffer becomes the
  // spare.
  if (e.Key.capacity() < key_.size()) e.Key.swap(spareKey_);
  e.Key.assign(key_);
  e.Hash = hash;
  e.Last = at;
  // The erase of the sender replaced may have moved the empty slot found.
  if (full) slot = SlotOf(key_, hash);
  table_[slot] = entry + 1;
  ++total_;
}

// Made once, whole, so that nothing but a key can fail to be had later.
void TSenderCounter::ReserveStorage() {
  if (!table_.empty()) return;
  entries_.reserve(capacity_);
  groups_.reserve(capacity_ + 1);
  freeGroups_.reserve(capacity_ + 1);
  // A capacity of 10,000 gives 32,768 slots. Filled last, so a failed reservation above leaves the
  // table empty and the next message tries again.
  table_.assign(std::bit_ceil(capacity_ * 2), 0);
}

std::vector<TSenderCount> TSenderCounter::Top(std::size_t n) const {
  std::vector<TSenderCount> top;
  for (std::uint32_t g = highest_; g != kNone && top.size() < n; g = groups_[g].Prev) {
    for (std::uint32_t e = groups_[g].First; e != kNone && top.size() < n; e = entries_[e].Next) {
      const Entry& entry = entries_[e];
      const std::size_t zero = entry.Key.find('\0');
      top.push_back(TSenderCount{entry.Key.substr(zero + 1), entry.Key.substr(0, zero),
                                 groups_[g].Count, entry.Error, entry.Last});
    }
  }
  return top;
}

// The vectors keep their memory and the table its size, so counting goes on without reserving
// again. The hash key stays too.
void TSenderCounter::Clear() {
  entries_.clear();
  groups_.clear();
  freeGroups_.clear();
  lowest_ = highest_ = kNone;
  std::fill(table_.begin(), table_.end(), 0);
  total_ = 0;
}

std::uint64_t TSenderCounter::MaxError() const {
  return Size() >= capacity_ && lowest_ != kNone ? groups_[lowest_].Count : 0;
}
