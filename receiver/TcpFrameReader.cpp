/*
 * Turns one recv into frames delivered one by one, and settles the counts after the splitter has
 * run. ReadOnce and Finish both zero handed_ and discarded_, let the splitter call HandOver per
 * frame, then count what was lost and end the delivery if a frame was tried. Exceptions from a
 * delivery are caught and counted here, so they do not unwind through the splitter.
 */
#include "TcpFrameReader.h"

#include <sys/socket.h>

#include <cerrno>

#include "Delivery.h"
#include "IdSocketHandle.h"
#include "StopRequest.h"
#include "SyslogFrameSplitter.h"
#include "TcpConnection.h"

TTcpFrameReader::TTcpFrameReader(TStreamCounts& counts) : buffer_(kReadBytes), counts_(counts) {}

bool TTcpFrameReader::ReadOnce(TTcpConnection& connection, TDelivery& delivery,
                               const TStopRequest& stop) {
  const ssize_t got = ::recv(connection.Handle(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
  // Nothing to read yet, or a signal came first: the connection stays open and no delivery is
  // ended.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  handed_ = 0;
  discarded_ = 0;
  const auto frame = [&](const char* data, std::size_t size) {
    HandOver(data, size, connection, delivery, stop);
  };
  bool open = false;
  if (got > 0) {
    open = connection.Splitter().Feed(buffer_.data(), static_cast<std::size_t>(got), frame);
    if (!open) counts_.AddFramingError();
  } else {
    // Reached with 0 at the peer's orderly end and with -1 on a failure such as a reset; open
    // stays false, so the caller closes the slot.
    connection.Splitter().Finish(frame);
  }
  counts_.AddShortenedFrames(connection.TakeShortenedFrames());
  if (discarded_ > 0) counts_.AddDiscardedOnStop(discarded_);
  if (handed_ > 0) EndDelivery(delivery);
  return open;
}

void TTcpFrameReader::Finish(TTcpConnection& connection, TDelivery& delivery,
                             const TStopRequest& stop) {
  handed_ = 0;
  discarded_ = 0;
  connection.Splitter().Finish([&](const char* data, std::size_t size) {
    HandOver(data, size, connection, delivery, stop);
  });
  counts_.AddShortenedFrames(connection.TakeShortenedFrames());
  if (discarded_ > 0) counts_.AddDiscardedOnStop(discarded_);
  if (handed_ > 0) EndDelivery(delivery);
}

void TTcpFrameReader::HandOver(const char* data, std::size_t size, TTcpConnection& connection,
                               TDelivery& delivery, const TStopRequest& stop) {
  // Split off, so received: what a stop keeps back is counted as lost.
  if (stop.Requested()) {
    ++discarded_;
    return;
  }
  // Raised before the attempt, so a read whose frames all failed still gets its batch end.
  ++handed_;
  try {
    TIdSocketHandle& binding = connection.Listener();
    // Connections of one listener share this binding, so the sender is recorded again for each
    // frame, right before its delivery.
    binding.RecordSender(connection.Peer());
    delivery.Deliver(data, size, binding);
  } catch (...) {
    // One frame's failure costs that frame only.
    counts_.AddHandlingFailed();
  }
}

void TTcpFrameReader::EndDelivery(TDelivery& delivery) {
  try {
    delivery.DeliverBatchEnd();
  } catch (...) {
    counts_.AddHandlingFailed();
  }
}
