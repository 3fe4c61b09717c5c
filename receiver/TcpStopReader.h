#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "StreamCounts.h"

class TTcpConnection;

// Reads, when reception is switched off, what the system still holds for
// the connections: it arrived, so its frames are split and counted as lost
// (BufferedAtStop), and a connection read to its end closes with a FIN, where
// closing with unread bytes would reset it. Bounded, so that switching off
// stays quick under a flood: a connection is read only as far as it held
// when its turn came, and all of them together at most kMostBytes and for at
// most kMostTime. What lies beyond is closed unread, and reset.
//
// Main thread, once the listener has ended: it uses the connections'
// splitters, which are the listener's while it runs.
class TTcpStopReader {
 public:
  // Far above what the system holds for a handful of connections held back
  // by flow control (well under 1 MiB each), and read and split in well
  // under 100 ms (stop_bench); the time bound is for a slower machine.
  static constexpr std::size_t kMostBytes = 64 * 1024 * 1024;
  static constexpr std::chrono::milliseconds kMostTime{250};
  static constexpr std::size_t kReadBytes = 64 * 1024;

  // The time bound starts now.
  explicit TTcpStopReader(TStreamCounts& counts, std::size_t mostBytes = kMostBytes,
                          std::chrono::milliseconds mostTime = kMostTime);

  // Reads and splits what `connection` holds, without waiting, as far as
  // the bounds leave; a stream that can no longer be split ends it, counted
  // as a framing error. Counts the frames split off as BufferedAtStop; an
  // unfinished last frame stays in the splitter, where closing finds it.
  void Read(TTcpConnection& connection) noexcept;

 private:
  // One read of at most kReadBytes, split; false once the bounds or the
  // connection end the reading.
  bool ReadChunk(TTcpConnection& connection, std::size_t& left, std::uint64_t& frames);

  TStreamCounts& counts_;
  std::size_t mostBytes_;
  std::chrono::steady_clock::time_point deadline_;
  std::size_t bytesRead_ = 0;
  std::vector<char> buffer_;  // made at the first connection with bytes
};
