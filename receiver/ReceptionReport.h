#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LossCounts.h"

class TStreamCounts;

// The receive buffer that the system granted one binding's socket.
struct TGrantedBuffer {
  int port = 0;
  int bytes = 0;  // as the system counts them
};

// What TCP reception met, read at one moment, with the limits in force.
struct TTcpReport {
  std::uint64_t openConnections = 0;
  // Connections refused, by cause.
  std::uint64_t refusedTableFull = 0;
  std::uint64_t refusedPeerShare = 0;
  std::uint64_t refusedNoDescriptor = 0;
  std::uint64_t closedForRoom = 0;
  std::uint64_t framingErrors = 0;
  std::uint64_t shortenedFrames = 0;
  // Frames lost, every cause once; of them, those the system still held at
  // switching off.
  std::uint64_t lostFrames = 0;
  std::uint64_t bufferedAtStop = 0;
  // The connections allowed at once, and at most; the share of one peer of
  // those allowed; the descriptor limit of the activation that set them (0
  // before TCP was first received).
  std::uint64_t connectionLimit = 0;
  std::uint64_t mostConnections = 0;
  std::uint64_t peerShare = 0;
  std::uint64_t descriptorLimit = 0;
  // Longer frames are delivered shortened.
  std::uint64_t longestFrame = 0;

  std::uint64_t RefusedConnections() const {
    return refusedTableFull + refusedPeerShare + refusedNoDescriptor;
  }
  // The descriptor limit left fewer connections than the most.
  bool LimitLowered() const { return connectionLimit != mostConnections; }
  // Anything counted at all.
  bool AnyCount() const;
};

// `counts` now, for a table of at most `mostConnections`.
TTcpReport TcpReportOf(const TStreamCounts& counts, std::uint64_t mostConnections);

// What reception lost, met and was given, read at one moment: the plain
// value that the window shows. Made by the receiver's Report().
struct TReceptionReport {
  // Of every datagram socket, summed.
  TLossCounts datagramLosses;
  // Longer datagrams are lost whole.
  std::uint64_t longestDatagram = 0;
  std::size_t bindings = 0;
  // Of each binding whose socket was ever opened, in binding order.
  std::vector<TGrantedBuffer> grantedBuffers;
  // The group whose members may run the bind helper, where it is installed
  // but this user may not run it; else empty.
  std::string groupToJoin;
  // TCP asked for in the settings.
  bool tcpAsked = false;
  TTcpReport tcp;
  // Why IPv6 or TCP is not received although asked for; else empty.
  std::string ipv6Failure;
  std::string tcpFailure;
};
