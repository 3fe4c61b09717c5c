#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Epoll.h"
#include "StopRequest.h"

class TDelivery;
class TReceptionSource;

// The thread of an active server: one loop over its sources (the datagram
// sockets, TCP reception). It waits on all of them at once, at most
// WaitTimeoutMs() at a time, and every pass goes the same way: each source
// may hold back what it cannot serve now and shorten the wait; the wait; each
// source hears what the wait found ready of its own and takes what the
// system counted for it; then each, in the order given, gets its turn, in
// which it serves a bounded amount, so that a flooded source leaves the
// others their turn in every pass. The sources hand over through one
// delivery. A stop request ends the loop at its next test: after the wait
// in hand, or between two things a source hands over. A failure that
// escapes a pass ends the thread as well; the server stays active until it is
// switched off.
//
// Made, started, stopped and destroyed on the main thread. It never waits
// for the main thread unless the delivery hands its work over there.
class TIdUDPListenerThread {
 public:
  static constexpr int kWaitTimeoutMs = 1000;

  // Suspended, with its stop flag set. The sources put their descriptors
  // into its set now, in their order; what they raise is raised here. The
  // sources and the delivery must outlive the listener.
  TIdUDPListenerThread(std::vector<TReceptionSource*> sources, TDelivery& delivery);
  // Stops and waits for the thread if it still runs.
  ~TIdUDPListenerThread();
  TIdUDPListenerThread(const TIdUDPListenerThread&) = delete;
  TIdUDPListenerThread& operator=(const TIdUDPListenerThread&) = delete;

  // Clears the stop flag and starts the thread. Once only.
  void Start();
  // Any thread. Sets the stop flag and wakes the wait; the thread ends at
  // its next test, and what a source still holds then is discarded, counted.
  void RequestStop();
  // Any thread. True once the thread has left its loop; the main thread's
  // queue is notified then.
  bool Ended() const { return ended_.load(std::memory_order_acquire); }
  // Waits for the thread's end without a time limit. Not from the thread itself.
  void WaitFor();

  // The longest single wait, kWaitTimeoutMs unless replaced. Switching off
  // never relies on it; tests lengthen it to prove that. Taken by listeners
  // made afterwards.
  static int WaitTimeoutMs();
  static void SetWaitTimeoutMs(int milliseconds);

 private:
  void Run() noexcept;
  void Pass();
  // Asks every source before the wait; returns the wait they leave.
  int HoldBack();
  // Tells each source what the wait reported ready of its own.
  void MarkReady(int readyCount);
  void TakeSystemCounts() noexcept;

  std::vector<TReceptionSource*> sources_;
  TDelivery& delivery_;
  TEpoll loop_;
  std::vector<epoll_event> events_;
  int waitTimeoutMs_;
  TStopRequest stop_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};
