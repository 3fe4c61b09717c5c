#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Threads that send a mix of datagrams to 127.0.0.1 at full speed: valid
// RFC 3164 lines (some without a host name), random bytes of 0 to 9,000
// bytes, NULs, 8-bit bytes and text that looks like HTML. Each thread draws
// from its own pool, made from `seed`, so a run can be replayed.
class ChaosSenders {
 public:
  ChaosSenders(std::uint64_t seed, int threads);
  ~ChaosSenders();
  ChaosSenders(const ChaosSenders&) = delete;
  ChaosSenders& operator=(const ChaosSenders&) = delete;

  // The port to send to.
  void SetTarget(int port) { target_.store(port); }
  // Stops sending and returns once no datagram is on its way any more, so
  // that Sent() holds still and nothing goes to a port we may no longer hold
  // (it may be someone else's by now).
  void Pause();
  // Datagrams that the system accepted.
  std::uint64_t Sent() const { return sent_.load(); }
  // Of those, the ones longer than the listener's buffer of kListenerBufferBytes.
  std::uint64_t SentTooLong() const { return sentTooLong_.load(); }

  // The listener's default buffer: a longer datagram is counted as too long.
  static constexpr std::size_t kListenerBufferBytes = 8192;

 private:
  void Run(std::vector<std::string> pool);

  std::atomic<int> target_{0};
  // Senders between reading the target and counting their datagram.
  std::atomic<int> sending_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> sentTooLong_{0};
  std::vector<std::thread> threads_;
};

// The pool one sender draws from.
std::vector<std::string> MakeChaosDatagrams(std::uint64_t seed, std::size_t count);
