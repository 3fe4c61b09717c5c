#pragma once

#include <atomic>
#include <cstdint>

// What TCP reception met, counted since the receiver was made (across
// activations). The listener thread is the only writer; any thread may read
// without a lock.
class TStreamCounts {
 public:
  // Connections open now.
  std::uint64_t OpenConnections() const { return Read(openConnections_); }
  // Connections that found no room: accepted and closed at once.
  std::uint64_t RefusedConnections() const { return Read(refusedConnections_); }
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
  // The frames lost, every cause counted once.
  std::uint64_t Lost() const { return HandlingFailed() + DiscardedOnStop(); }

  // Listener thread.
  void AddOpenConnection() { Add(openConnections_, 1); }
  void RemoveOpenConnection() { Add(openConnections_, ~std::uint64_t{0}); }  // minus one
  void AddRefusedConnection() { Add(refusedConnections_, 1); }
  void AddClosedForRoom() { Add(closedForRoom_, 1); }
  void AddFramingError() { Add(framingErrors_, 1); }
  void AddShortenedFrames(std::uint64_t count) { Add(shortenedFrames_, count); }
  void AddHandlingFailed() { Add(handlingFailed_, 1); }
  void AddDiscardedOnStop(std::uint64_t count) { Add(discardedOnStop_, count); }

 private:
  static std::uint64_t Read(const std::atomic<std::uint64_t>& counter) {
    return counter.load(std::memory_order_relaxed);
  }
  // One writer, so no read-modify-write instruction is needed.
  static void Add(std::atomic<std::uint64_t>& counter, std::uint64_t by) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
  }

  std::atomic<std::uint64_t> openConnections_{0};
  std::atomic<std::uint64_t> refusedConnections_{0};
  std::atomic<std::uint64_t> closedForRoom_{0};
  std::atomic<std::uint64_t> framingErrors_{0};
  std::atomic<std::uint64_t> shortenedFrames_{0};
  std::atomic<std::uint64_t> handlingFailed_{0};
  std::atomic<std::uint64_t> discardedOnStop_{0};
};
