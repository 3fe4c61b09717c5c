#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "DatagramBatch.h"
#include "Delivery.h"
#include "Epoll.h"
#include "FrameDelivery.h"

class TIdSocketHandle;
class TTcpReception;

// The thread of an active UDP server: waits on all bindings (and on the
// server's further sockets) at most WaitTimeoutMs() at a time and serves
// every readable socket in each pass, in binding order, with up to
// kBatchesPerPass batches of up to 64 datagrams each, handing each datagram to the
// server in arrival order and telling the server when a batch's datagrams were handed over. Every
// failure of one datagram is counted in its binding's losses and discarded; a
// failure that escapes a pass ends the thread. TCP connections get their
// turn after the datagram sockets in each pass.
//
// Created and destroyed by the server on the main thread. It never waits for
// the main thread unless the server hands datagrams over there.
class TIdUDPListenerThread : private TFrameDelivery {
 public:
  static constexpr int kWaitTimeoutMs = 1000;
  // Batches that one binding may deliver in one pass before the next readable
  // binding gets its turn, so that a flooded binding cannot starve the others.
  static constexpr std::size_t kBatchesPerPass = 4;
  // The wait while TCP reading is held back, so that it resumes soon after
  // the hand-off has room again.
  static constexpr int kHoldBackWaitMs = 5;

  // Suspended, with its stop flag set, waiting on the open datagram
  // `sockets` and on `tcp` unless null, handing what they receive to
  // `delivery`. Sockets, TCP reception and delivery must outlive the listener.
  TIdUDPListenerThread(std::vector<TIdSocketHandle*> sockets, TTcpReception* tcp,
                       TDelivery& delivery, int bufferSize);
  // Stops and waits for the thread if it still runs.
  ~TIdUDPListenerThread();
  TIdUDPListenerThread(const TIdUDPListenerThread&) = delete;
  TIdUDPListenerThread& operator=(const TIdUDPListenerThread&) = delete;

  // Clears the stop flag and starts the thread. Once only.
  void Start();
  // Any thread. The thread ends at its next test: after the wait or the
  // datagram in hand; what its batch still holds is discarded.
  void RequestStop();
  // Any thread. True once the thread has left its loop; the main thread's
  // queue is notified then.
  bool Ended() const { return ended_.load(std::memory_order_acquire); }
  // Waits for the thread's end without a time limit. Not from the thread itself.
  void WaitFor();

  // The longest single wait, kWaitTimeoutMs unless replaced. Switching off
  // never relies on it; tests lengthen it to prove that. Taken by listeners
  // started afterwards.
  static int WaitTimeoutMs();
  static void SetWaitTimeoutMs(int milliseconds);

 private:
  bool StopRequested() const override;
  void Deliver(const char* data, std::size_t size, TIdSocketHandle& binding) override;
  void DeliverBatchEnd() override;
  void Watch();
  void Run() noexcept;
  void Pass();
  // Marks what the wait reported ready.
  void Sort(int readyCount);
  // Takes every socket's drop count into its binding's losses.
  void ReadDropCounts() noexcept;
  void Serve(TIdSocketHandle& binding);
  // Hands over the `count` datagrams of one receive, then ends the delivery.
  // False when a stop or a shut-down socket cut them short.
  bool HandOverAll(TIdSocketHandle& binding, std::size_t count);
  void EndBatch(TIdSocketHandle& binding);
  // The datagrams among [first, count) of the batch that a stop kept from
  // being handed over: received all the same, so counted as lost.
  void CountDiscardedOnStop(TIdSocketHandle& binding, std::size_t first, std::size_t count);
  // False when the socket turned out to be shut down.
  bool HandOver(TIdSocketHandle& binding, std::size_t index);

  TDelivery& delivery_;
  TDatagramBatch batch_;
  std::vector<TIdSocketHandle*> sockets_;  // the bindings', then the further ones
  std::vector<char> ready_;                // per socket, of the last wait
  TTcpReception* tcp_;
  TEpoll loop_;
  std::vector<epoll_event> events_;
  int waitTimeoutMs_;

  mutable std::mutex lock_;  // guards stopped_ and terminated_
  bool stopped_ = true;
  bool terminated_ = false;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};
