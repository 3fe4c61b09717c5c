#pragma once

#include <cstddef>

class TIdSocketHandle;

// How the listener hands frames of a stream over: as datagrams, through the
// same delivery. Listener thread only.
class TFrameDelivery {
 public:
  virtual ~TFrameDelivery() = default;
  virtual bool StopRequested() const = 0;
  // Hands the frame's `size` bytes at `data` over as a datagram received at
  // `binding`, whose sender names the frame's. Raises what its handling raised.
  virtual void Deliver(const char* data, std::size_t size, TIdSocketHandle& binding) = 0;
  // Ends the delivery of the frames of one read. Raises what its handler raised.
  virtual void DeliverBatchEnd() = 0;
};
