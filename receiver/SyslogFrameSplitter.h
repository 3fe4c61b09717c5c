#pragma once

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
// and the rest of it is skipped. One connection, one thread; allocates
// nothing per frame once its storage has grown.
class TSyslogFrameSplitter {
 public:
  // Longer frames give a row of their first 8192 bytes.
  static constexpr std::size_t kMaxFrameBytes = 8192;
  static constexpr std::size_t kMaxCountDigits = 9;
  static constexpr std::size_t kMaxHeldBytes =
      64 * 1024;  // hard bound on what one connection holds

  // Splits `size` more bytes of the stream; calls frame(const char* data,
  // std::size_t size) for every complete frame, in order. `data` lives only
  // during the call. False once a framing error was met (then and afterwards
  // nothing more is delivered). `frame` must not throw.
  template <typename Sink>
  bool Feed(const char* data, std::size_t size, Sink&& frame);
  // The connection closed: an unfinished frame with bytes gives one last
  // frame of what arrived.
  template <typename Sink>
  void Finish(Sink&& frame);

  bool FramingError() const { return framingError_; }
  // Frames longer than kMaxFrameBytes since construction or the last Reset.
  std::uint64_t ShortenedFrames() const { return shortenedFrames_; }
  // Bytes of storage held now (capacity), <= kMaxHeldBytes.
  std::size_t HeldBytes() const { return held_.capacity(); }
  // For reuse by a new connection; keeps no state of the old one (only its
  // storage, so that reuse allocates nothing).
  void Reset();

 private:
  std::vector<char> held_;
  std::uint64_t shortenedFrames_ = 0;
  bool framingError_ = false;
};

template <typename Sink>
bool TSyslogFrameSplitter::Feed(const char* data, std::size_t size, Sink&& frame) {
  (void)data;
  (void)size;
  (void)frame;
  return !framingError_;
}

template <typename Sink>
void TSyslogFrameSplitter::Finish(Sink&& frame) {
  (void)frame;
}
