/*
 * Copies the live TCP counters into a plain report and works out the limits in force. The counters
 * are read one after another without a lock, so figures taken while the listener runs may differ
 * by a few events.
 */
#include "ReceptionReport.h"

#include <algorithm>

#include "StreamCounts.h"
#include "SyslogFrameSplitter.h"
#include "TcpAdmission.h"

bool TTcpReport::AnyCount() const {
  // bufferedAtStop needs no test of its own, since lostFrames includes it.
  return openConnections > 0 || RefusedConnections() > 0 || closedForRoom > 0 ||
         framingErrors > 0 || shortenedFrames > 0 || lostFrames > 0;
}

TTcpReport TcpReportOf(const TStreamCounts& counts, std::uint64_t mostConnections) {
  TTcpReport report;
  report.openConnections = counts.OpenConnections();
  report.refusedTableFull = counts.RefusedConnections(TRefusal::kTableFull);
  report.refusedPeerShare = counts.RefusedConnections(TRefusal::kPeerShare);
  report.refusedNoDescriptor = counts.RefusedConnections(TRefusal::kNoDescriptor);
  report.closedForRoom = counts.ClosedForRoom();
  report.framingErrors = counts.FramingErrors();
  report.shortenedFrames = counts.ShortenedFrames();
  report.lostFrames = counts.Lost();
  report.bufferedAtStop = counts.BufferedAtStop();
  report.mostConnections = mostConnections;
  report.descriptorLimit = counts.DescriptorLimit();
  // The limits are 0 before TCP was first received.
  report.connectionLimit = report.descriptorLimit > 0
                               ? std::min(counts.ConnectionLimit(), mostConnections)
                               : mostConnections;
  // Taken from the lowered limit: with 1000 at most and 400 allowed, the share is that of 400.
  report.peerShare = TTcpAdmission::ShareOf(report.connectionLimit);
  report.longestFrame = TSyslogFrameSplitter::kMaxFrameBytes;
  return report;
}
