#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "StreamCounts.h"

class TDelivery;
class TStopRequest;
class TTcpConnection;

// Reads a TCP connection and hands each frame of its stream over as a
// datagram, with the connection's listener as the binding and its peer as
// the sender, then ends the delivery once per read. A frame goes on as the
// splitter gives it, uncopied. What is lost or cut is counted. One buffer for
// every connection, so a read allocates nothing.
// Listener thread only.
class TTcpFrameReader {
 public:
  // One read takes at most this much, into the buffer all connections share.
  static constexpr std::size_t kReadBytes = 64 * 1024;

  explicit TTcpFrameReader(TStreamCounts& counts);

  // One read of the connection, without waiting. False when the connection
  // is done with: the peer closed it or it failed (its unfinished frame was
  // handed over), or its stream could no longer be split (counted). Frames
  // split off once `stop` was requested are counted as lost.
  bool ReadOnce(TTcpConnection& connection, TDelivery& delivery, const TStopRequest& stop);
  // Hands over what arrived of the connection's unfinished frame, as when its
  // peer closed it, before the listener closes it.
  void Finish(TTcpConnection& connection, TDelivery& delivery, const TStopRequest& stop);

 private:
  void HandOver(const char* data, std::size_t size, TTcpConnection& connection, TDelivery& delivery,
                const TStopRequest& stop);
  void EndDelivery(TDelivery& delivery);

  std::vector<char> buffer_;
  TStreamCounts& counts_;
  std::size_t handed_ = 0;       // of the read in hand
  std::uint64_t discarded_ = 0;  // of the read in hand
};
