#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Splits one TCP connection's byte stream into syslog frames. The framing is
// decided per frame: a frame that starts with a digit is octet-counted
// ("MSG-LEN SP MSG", 1 to 9 digits, the message may hold LF); any other frame
// ends at LF, CR LF or NUL, which are not part of it, and an empty one gives
// no frame. A count that is not 1 to 9 digits and a space is a framing error:
// the stream can no longer be split, so nothing more is delivered. A frame
// longer than kMaxFrameBytes is delivered as its first kMaxFrameBytes bytes
// as soon as its next byte arrives, and the rest of it is skipped.
// A frame that lies whole in one read is delivered from the read's bytes; only
// a frame cut by the end of a read is copied, into storage of at most
// kMaxFrameBytes that is kept for the next ones. One connection, one thread.
class TSyslogFrameSplitter {
 public:
  // Longer frames give a row of their first 8192 bytes.
  static constexpr std::size_t kMaxFrameBytes = 8192;
  static constexpr std::size_t kMaxCountDigits = 9;

  // Splits `size` more bytes of the stream; calls frame(const char* data,
  // std::size_t size) for every complete frame, in order. `data` lives only
  // during the call. False once a framing error was met (then and afterwards
  // nothing more is delivered). `frame` must not throw.
  template <typename Sink>
  bool Feed(const char* data, std::size_t size, Sink&& frame);
  // The connection closed: an unfinished frame with bytes gives one last
  // frame of what arrived (of a count not yet ended by its space: its
  // digits). Afterwards the splitter stands at the start of a frame.
  template <typename Sink>
  void Finish(Sink&& frame);

  bool FramingError() const { return state_ == TState::kError; }
  // Bytes of a frame arrived that Finish would still deliver.
  bool HoldsUnfinishedFrame() const {
    return state_ == TState::kCount ||
           ((state_ == TState::kCountedBody || state_ == TState::kPlainBody) && !held_.empty());
  }
  // Frames longer than kMaxFrameBytes since construction or the last Reset.
  std::uint64_t ShortenedFrames() const { return shortenedFrames_; }
  // Bytes of storage held now (capacity), <= kMaxFrameBytes.
  std::size_t HeldBytes() const { return held_.capacity(); }
  // For reuse by a new connection; keeps no state of the old one (only its
  // storage, so that reuse allocates nothing).
  void Reset();

 private:
  enum class TState : std::uint8_t {
    kFrameStart,
    kCount,        // digits of an octet count
    kCountedBody,  // the message of an octet-counted frame
    kCountedSkip,  // the rest of a shortened octet-counted frame
    kPlainBody,    // a frame that ends at LF, CR LF or NUL
    kPlainSkip,    // the rest of a shortened such frame
    kError,
  };

  // The part of a read not split yet.
  struct TRead {
    const char* next;
    const char* end;
    // No LF lies in [next, nextLf); it is `end` when the read holds none.
    const char* nextLf;
  };

  template <typename Sink>
  void SplitCounted(TRead& read, Sink& frame);
  template <typename Sink>
  void SplitPlain(TRead& read, Sink& frame);
  template <typename Sink>
  void EndPendingCr(TRead& read, Sink& frame);
  template <typename Sink>
  void DeliverHeld(Sink& frame);
  void StartFrame(char first);
  void ReadCount(TRead& read);
  void SkipCounted(TRead& read);
  void SkipPlain(TRead& read);
  // The first LF or NUL in [read.next, limit), or `limit`.
  static const char* FindEnd(TRead& read, const char* limit);
  // Appends to held_, which never grows past kMaxFrameBytes.
  void Hold(const char* data, std::size_t size);

  TState state_ = TState::kFrameStart;
  std::array<char, kMaxCountDigits> digits_{};
  std::size_t digitCount_ = 0;
  std::size_t count_ = 0;  // kCount: the digits' value; kCountedBody: the message's length
  std::size_t skip_ = 0;   // kCountedSkip: bytes still to skip
  // kPlainBody: held_ is full, and a CR followed that an LF would make the end.
  bool pendingCr_ = false;
  std::vector<char> held_;  // the frame cut by the end of the last read
  std::uint64_t shortenedFrames_ = 0;
};

template <typename Sink>
bool TSyslogFrameSplitter::Feed(const char* data, std::size_t size, Sink&& frame) {
  TRead read{data, data + size, nullptr};
  while (read.next != read.end) {
    switch (state_) {
      case TState::kFrameStart:
        StartFrame(*read.next);
        break;
      case TState::kCount:
        ReadCount(read);
        break;
      case TState::kCountedBody:
        SplitCounted(read, frame);
        break;
      case TState::kCountedSkip:
        SkipCounted(read);
        break;
      case TState::kPlainBody:
        SplitPlain(read, frame);
        break;
      case TState::kPlainSkip:
        SkipPlain(read);
        break;
      case TState::kError:
        return false;
    }
  }
  return state_ != TState::kError;
}

template <typename Sink>
void TSyslogFrameSplitter::Finish(Sink&& frame) {
  const TState state = state_;
  if (state == TState::kError) return;
  state_ = TState::kFrameStart;
  if (state == TState::kCount) {
    frame(digits_.data(), digitCount_);
  } else if (state == TState::kCountedBody || state == TState::kPlainBody) {
    if (pendingCr_) ++shortenedFrames_;
    pendingCr_ = false;
    if (!held_.empty()) DeliverHeld(frame);
  }
}

template <typename Sink>
void TSyslogFrameSplitter::SplitCounted(TRead& read, Sink& frame) {
  const std::size_t wanted = count_ < kMaxFrameBytes ? count_ : kMaxFrameBytes;
  const auto available = static_cast<std::size_t>(read.end - read.next);
  // Whole in the read, with the byte after kMaxFrameBytes if it is longer.
  if (held_.empty() && available >= wanted && (count_ == wanted || available > wanted)) {
    const char* start = read.next;
    read.next += wanted;
    if (count_ == wanted) {
      state_ = TState::kFrameStart;
    } else {
      ++shortenedFrames_;
      skip_ = count_ - wanted;
      state_ = TState::kCountedSkip;
    }
    frame(start, wanted);
    return;
  }
  const std::size_t missing = wanted - held_.size();
  const std::size_t taken = available < missing ? available : missing;
  Hold(read.next, taken);
  read.next += taken;
  if (held_.size() < wanted) return;
  if (count_ == wanted) {
    state_ = TState::kFrameStart;
  } else if (read.next != read.end) {
    ++shortenedFrames_;
    skip_ = count_ - wanted;
    state_ = TState::kCountedSkip;
  } else {
    return;  // the next read tells whether it is longer
  }
  DeliverHeld(frame);
}

template <typename Sink>
void TSyslogFrameSplitter::SplitPlain(TRead& read, Sink& frame) {
  if (pendingCr_) return EndPendingCr(read, frame);
  const std::size_t room = kMaxFrameBytes - held_.size();
  const auto available = static_cast<std::size_t>(read.end - read.next);
  // Enough to decide: the room, a CR that may precede the LF, the LF.
  const char* limit = available > room + 2 ? read.next + room + 2 : read.end;
  const char* end = FindEnd(read, limit);
  const char* start = read.next;
  if (end != limit) {
    auto size = static_cast<std::size_t>(end - start);
    if (*end == '\n' && size > 0 && start[size - 1] == '\r') {
      --size;
    } else if (*end == '\n' && size == 0 && !held_.empty() && held_.back() == '\r') {
      held_.pop_back();
    }
    read.next = end + 1;
    state_ = TState::kFrameStart;
    if (held_.size() + size > kMaxFrameBytes) ++shortenedFrames_;
    if (held_.empty()) {
      if (size > 0) frame(start, size < kMaxFrameBytes ? size : kMaxFrameBytes);
      return;
    }
    Hold(start, size < room ? size : room);
    return DeliverHeld(frame);
  }
  if (limit != read.end || available == room + 2) {
    // kMaxFrameBytes + 2 bytes without an end: longer than kMaxFrameBytes.
    read.next = limit;
    ++shortenedFrames_;
    state_ = TState::kPlainSkip;
    if (held_.empty()) return frame(start, kMaxFrameBytes);
    Hold(start, room);
    return DeliverHeld(frame);
  }
  read.next = read.end;
  if (available <= room) return Hold(start, available);
  Hold(start, room);  // one byte over the room: its last byte decides
  if (read.end[-1] == '\r') {
    pendingCr_ = true;
    return;
  }
  ++shortenedFrames_;
  state_ = TState::kPlainSkip;
  DeliverHeld(frame);
}

template <typename Sink>
void TSyslogFrameSplitter::EndPendingCr(TRead& read, Sink& frame) {
  pendingCr_ = false;
  const char next = *read.next;
  if (next == '\n' || next == '\0') {
    ++read.next;
    state_ = TState::kFrameStart;
  } else {
    state_ = TState::kPlainSkip;
  }
  if (next != '\n') ++shortenedFrames_;  // the CR belongs to the frame
  DeliverHeld(frame);
}

template <typename Sink>
void TSyslogFrameSplitter::DeliverHeld(Sink& frame) {
  frame(held_.data(), held_.size());
  held_.clear();
}
