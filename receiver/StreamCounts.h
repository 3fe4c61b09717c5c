#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Why a TCP connection was refused: accepted and closed at once.
enum class TRefusal : std::uint8_t {
  kTableFull,     // no connection could make room
  kPeerShare,     // its peer had its share, and none of its own could make room
  kNoDescriptor,  // no descriptor was left; it was taken with the spare one
};

// What TCP reception met, counted since the receiver was made (across
// activations). The listener thread is the only writer, except the limits,
// which an activation sets before its listener starts, and switching off once
// the listener has ended; any thread may read without a lock.
class TStreamCounts {
 public:
  // Connections open now.
  std::uint64_t OpenConnections() const { return Read(openConnections_); }
  // Connections refused, of every cause.
  std::uint64_t RefusedConnections() const;
  std::uint64_t RefusedConnections(TRefusal cause) const {
    return Read(refused_[static_cast<std::size_t>(cause)]);
  }
  // Connections idle longest, closed to make room for a new one.
  std::uint64_t ClosedForRoom() const { return Read(closedForRoom_); }
  // Connections closed because their stream could no longer be split.
  std::uint64_t FramingErrors() const { return Read(framingErrors_); }
  // Frames longer than the longest one delivered: delivered cut short.
  std::uint64_t ShortenedFrames() const { return Read(shortenedFrames_); }
  // Frames split off whose handling failed: lost.
  std::uint64_t HandlingFailed() const { return Read(handlingFailed_); }
  // Frames split off but not handed over because reception was switched off: lost.
  std::uint64_t DiscardedOnStop() const { return Read(discardedOnStop_); }
  // Frames that the system still held for the connections when reception was
  // switched off: read and split then, but not handed over: lost.
  std::uint64_t BufferedAtStop() const { return Read(bufferedAtStop_); }
  // The frames lost, every cause counted once.
  std::uint64_t Lost() const { return HandlingFailed() + DiscardedOnStop() + BufferedAtStop(); }

  // The connections allowed at once in the latest activation with TCP, and
  // the process's descriptor limit then; both 0 before.
  std::uint64_t ConnectionLimit() const { return Read(connectionLimit_); }
  std::uint64_t DescriptorLimit() const { return Read(descriptorLimit_); }

  // At activation, before its listener starts.
  void SetLimits(std::uint64_t connections, std::uint64_t descriptors) {
    connectionLimit_.store(connections, std::memory_order_relaxed);
    descriptorLimit_.store(descriptors, std::memory_order_relaxed);
  }

  // Listener thread.
  void AddOpenConnection() { Add(openConnections_, 1); }
  void RemoveOpenConnection() { Add(openConnections_, ~std::uint64_t{0}); }  // minus one
  void AddRefusedConnection(TRefusal cause) { Add(refused_[static_cast<std::size_t>(cause)], 1); }
  void AddClosedForRoom() { Add(closedForRoom_, 1); }
  void AddFramingError() { Add(framingErrors_, 1); }
  void AddShortenedFrames(std::uint64_t count) { Add(shortenedFrames_, count); }
  void AddHandlingFailed() { Add(handlingFailed_, 1); }
  void AddDiscardedOnStop(std::uint64_t count) { Add(discardedOnStop_, count); }
  // Switching off, once the listener has ended.
  void AddBufferedAtStop(std::uint64_t count) { Add(bufferedAtStop_, count); }

 private:
  static std::uint64_t Read(const std::atomic<std::uint64_t>& counter) {
    return counter.load(std::memory_order_relaxed);
  }
  // One writer, so no read-modify-write instruction is needed.
  static void Add(std::atomic<std::uint64_t>& counter, std::uint64_t by) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
  }

  std::atomic<std::uint64_t> openConnections_{0};
  std::array<std::atomic<std::uint64_t>, 3> refused_{};
  std::atomic<std::uint64_t> closedForRoom_{0};
  std::atomic<std::uint64_t> framingErrors_{0};
  std::atomic<std::uint64_t> shortenedFrames_{0};
  std::atomic<std::uint64_t> handlingFailed_{0};
  std::atomic<std::uint64_t> discardedOnStop_{0};
  std::atomic<std::uint64_t> bufferedAtStop_{0};
  std::atomic<std::uint64_t> connectionLimit_{0};
  std::atomic<std::uint64_t> descriptorLimit_{0};
};

inline std::uint64_t TStreamCounts::RefusedConnections() const {
  std::uint64_t sum = 0;
  for (const std::atomic<std::uint64_t>& refused : refused_) sum += Read(refused);
  return sum;
}
