#pragma once

#include <atomic>
#include <cstddef>

#include "Delivery.h"

class TIdSocketHandle;
class TStream;

// Where a server's handlers run for what its sources deliver: each datagram
// or frame makes its binding the one in hand (ReceivingBinding) and goes to
// HandleDatagram as a stream over its bytes, each batch end to
// HandleBatchEnd; both on the listener thread with ThreadedEvent True, else
// on the main thread while the listener waits for it, so the main thread
// must then serve MainThreadQueue, as its event loop does, and as switching
// off does. A datagram allocates nothing on the listener thread here.
class THandlerDelivery : private TDelivery {
 public:
  // Any thread; changed only while no listener runs.
  bool ThreadedEvent() const { return threadedEvent_.load(std::memory_order_relaxed); }
  void SetThreadedEvent(bool value) { threadedEvent_.store(value, std::memory_order_relaxed); }

  // The binding of the datagram in hand, or what the server set while none
  // was delivered yet. Any thread.
  TIdSocketHandle* ReceivingBinding() const {
    return receivingBinding_.load(std::memory_order_acquire);
  }

 protected:
  THandlerDelivery() = default;
  ~THandlerDelivery() override = default;

  // What the server's listener delivers through; as long as this lives.
  TDelivery& DeliveryToHandlers() { return *this; }
  // Main thread, while no listener runs.
  void SetReceivingBinding(TIdSocketHandle* binding) {
    receivingBinding_.store(binding, std::memory_order_release);
  }

  // Once per datagram or frame, on the delivering thread. `AData` holds its
  // bytes (size = their count, position 0) during the call only.
  virtual void HandleDatagram(TStream& AData, TIdSocketHandle& ABinding) = 0;
  // Once per batch, after its datagrams, on their thread.
  virtual void HandleBatchEnd() = 0;

 private:
  void Deliver(const char* data, std::size_t size, TIdSocketHandle& binding) final;
  void DeliverBatchEnd() final;

  std::atomic<bool> threadedEvent_{false};
  std::atomic<TIdSocketHandle*> receivingBinding_{nullptr};
};
