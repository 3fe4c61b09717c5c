#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Threads that connect to 127.0.0.1 over TCP again and again, each time send
// a random number of whole frames in both framings (octet-counted with any
// bytes, up to 9,000 of them; lines ended by LF, CR LF or NUL) and end the
// connection at random: after a whole frame, in the middle of one (at once,
// or after holding it open there for a while), with an octet count that is
// no number, or before sending anything. Every frame
// sent, whole or cut short by the close, must give one row; every bad count
// one framing error. Made from `seed`, so the frames can be replayed.
class TcpChaosSenders {
 public:
  TcpChaosSenders(std::uint64_t seed, int threads);
  ~TcpChaosSenders();
  TcpChaosSenders(const TcpChaosSenders&) = delete;
  TcpChaosSenders& operator=(const TcpChaosSenders&) = delete;

  // The port to connect to; 0 connects nowhere.
  void SetTarget(int port) { target_.store(port); }
  // Stops connecting and returns once every sender has closed its
  // connection, so that the counts hold still. A sender may wait in send()
  // while the receiver holds back (flow control): `serve` runs meanwhile, so
  // that the receiver can make room.
  void Pause(const std::function<void()>& serve);

  // Frames sent whole, or cut by the close after at least one byte of their
  // message: one row each.
  std::uint64_t Frames() const { return frames_.load(); }
  // Connections that ended with a bad octet count: one framing error each.
  std::uint64_t BadCounts() const { return badCounts_.load(); }
  std::uint64_t Connections() const { return connections_.load(); }
  // Sends that failed: the receiver closed a connection that it should have
  // kept, and the counts above no longer say what it must have received.
  std::uint64_t Broken() const { return broken_.load(); }

 private:
  void Run(std::uint64_t seed);
  void Session(int port, std::uint64_t seed);
  // Holds a connection open in the middle of a frame for up to `longest`,
  // or until the senders pause or stop.
  void StallUntilPaused(std::chrono::milliseconds longest);
  // Sends all of `bytes`, waiting while the receiver holds back; false when
  // the connection failed or the senders stop.
  bool SendAll(int fd, const std::string& bytes);

  std::atomic<int> target_{0};
  // Senders between reading the target and closing their connection.
  std::atomic<int> sending_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> badCounts_{0};
  std::atomic<std::uint64_t> connections_{0};
  std::atomic<std::uint64_t> broken_{0};
  std::vector<std::thread> threads_;
};
