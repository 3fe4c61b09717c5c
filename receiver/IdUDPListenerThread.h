#pragma once

#include <poll.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "ByteStream.h"

class TIdUDPServer;
class TIdSocketHandle;

// The thread of an active UDP server: waits on all bindings at most
// kWaitTimeoutMs at a time, takes one datagram per readable socket per pass
// into its reused buffer and hands it to the server. Every failure of one
// datagram is discarded; a failure that escapes a pass ends the thread.
//
// Created and destroyed by the server on the main thread. It never waits for
// the main thread unless the server hands datagrams over there.
class TIdUDPListenerThread {
 public:
  static constexpr int kWaitTimeoutMs = 1000;
  static constexpr std::size_t kMaxSockets = 64;

  // Suspended, with its stop flag set. The server must outlive the listener.
  TIdUDPListenerThread(TIdUDPServer& server, int bufferSize);
  // Stops and waits for the thread if it still runs.
  ~TIdUDPListenerThread();
  TIdUDPListenerThread(const TIdUDPListenerThread&) = delete;
  TIdUDPListenerThread& operator=(const TIdUDPListenerThread&) = delete;

  // Clears the stop flag and starts the thread. Once only.
  void Start();
  // Any thread. The thread ends at its next test: after the wait or the
  // datagram in hand.
  void RequestStop();
  // Any thread. True once the thread has left its loop; the main thread's
  // queue is notified then.
  bool Ended() const { return ended_.load(std::memory_order_acquire); }
  // Waits for the thread's end without a time limit. Not from the thread itself.
  void WaitFor();

 private:
  bool StopRequested() const;
  void Run() noexcept;
  void Pass();
  void ReceiveAndDeliver(TIdSocketHandle& binding);

  TIdUDPServer& server_;
  TMemoryStream buffer_;
  std::size_t bufferSize_;
  std::vector<pollfd> sockets_;

  mutable std::mutex lock_;  // guards stopped_ and terminated_
  bool stopped_ = true;
  bool terminated_ = false;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};
