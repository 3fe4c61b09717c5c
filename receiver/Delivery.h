#pragma once

#include <cstddef>

class TIdSocketHandle;

// How the sources hand over what they received, UDP and TCP alike: each
// datagram, and each frame split off a stream, as its bytes and their count,
// received at `binding`, whose sender is the one who sent it; then the end of
// what one receive call or one read gave. Called on the listener thread; an
// implementation may run the work on another thread and wait for it.
class TDelivery {
 public:
  virtual ~TDelivery() = default;

  // Hands over `size` bytes at `data`, which stay valid during the call only.
  // Raises what their handling raised; the source then counts that one as
  // lost and goes on.
  virtual void Deliver(const char* data, std::size_t size, TIdSocketHandle& binding) = 0;
  // After the datagrams of one receive call, or the frames of one read, were
  // handed over, also when a stop cut them short; never without one before.
  // Raises what its handler raised, which counts as one lost.
  virtual void DeliverBatchEnd() = 0;
};
