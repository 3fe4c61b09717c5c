/*
 * Holds the steps of the frame splitter that need no sink: Feed calls them by state, and each
 * consumes bytes by advancing read.next or changes the state, so that Feed's loop moves on. What
 * must outlast a read is kept in members.
 */
#include "SyslogFrameSplitter.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void TSyslogFrameSplitter::Reset() {
  state_ = TState::kFrameStart;
  digitCount_ = 0;
  count_ = 0;
  skip_ = 0;
  pendingCr_ = false;
  held_.clear();
  shortenedFrames_ = 0;
}

// Leaves the first byte unread, so that the next state sees it as part of the frame.
void TSyslogFrameSplitter::StartFrame(char first) {
  digitCount_ = 0;
  count_ = 0;
  state_ = IsDigit(first) ? TState::kCount : TState::kPlainBody;
}

void TSyslogFrameSplitter::ReadCount(TRead& read) {
  for (; read.next != read.end; ++read.next) {
    const char c = *read.next;
    if (c == ' ') {
      ++read.next;
      // A count of 0 has no message, so it gives no frame.
      state_ = count_ == 0 ? TState::kFrameStart : TState::kCountedBody;
      return;
    }
    // The limit of nine digits also keeps count_ from overflowing.
    if (!IsDigit(c) || digitCount_ == kMaxCountDigits) {
      state_ = TState::kError;
      return;
    }
    digits_[digitCount_++] = c;
    count_ = count_ * 10 + static_cast<std::size_t>(c - '0');
  }
}

// May take several reads: a count of 10000 leaves 1808 bytes to skip after the 8192 delivered.
void TSyslogFrameSplitter::SkipCounted(TRead& read) {
  const auto available = static_cast<std::size_t>(read.end - read.next);
  const std::size_t skipped = available < skip_ ? available : skip_;
  read.next += skipped;
  skip_ -= skipped;
  if (skip_ == 0) state_ = TState::kFrameStart;
}

void TSyslogFrameSplitter::SkipPlain(TRead& read) {
  const char* end = FindEnd(read, read.end);
  if (end == read.end) {
    read.next = read.end;
    return;
  }
  read.next = end + 1;
  state_ = TState::kFrameStart;
}

const char* TSyslogFrameSplitter::FindEnd(TRead& read, const char* limit) {
  // The LF is looked for once to the read's end and remembered, so that
  // frames ended by NUL do not scan the rest of the read for an LF each.
  if (read.nextLf == nullptr || read.nextLf < read.next) {
    const void* lf = std::memchr(read.next, '\n', static_cast<std::size_t>(read.end - read.next));
    read.nextLf = lf != nullptr ? static_cast<const char*>(lf) : read.end;
  }
  // A NUL matters only before the LF, so the search stops there.
  const char* stop = read.nextLf < limit ? read.nextLf : limit;
  const void* nul = std::memchr(read.next, '\0', static_cast<std::size_t>(stop - read.next));
  return nul != nullptr ? static_cast<const char*>(nul) : stop;
}

void TSyslogFrameSplitter::Hold(const char* data, std::size_t size) {
  const std::size_t needed = held_.size() + size;
  if (needed > held_.capacity()) {
    // Grown by doubling, but never past the largest frame.
    std::size_t capacity = held_.capacity() < 256 ? 256 : held_.capacity() * 2;
    if (capacity < needed) capacity = needed;
    // Callers add no more than the room left, so the cap still covers `needed`: from a capacity of
    // 8000, doubling gives 16000, cut to 8192.
    held_.reserve(capacity < kMaxFrameBytes ? capacity : kMaxFrameBytes);
  }
  held_.insert(held_.end(), data, data + size);
}
