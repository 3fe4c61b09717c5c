#pragma once

#include <cstdint>
#include <string>

#include "LossCounts.h"

class TIdUDPServer;

// Where every datagram sent went: counted by the list, or lost by one of the
// program's causes. The kernel's own drop count at the socket is shown beside
// them as a check on "system_dropped", which the program reads from the socket.
struct SoakAccount {
  std::uint64_t sent = 0;
  double sentPerSecond = 0;
  std::uint64_t counted = 0;
  std::uint64_t kernelDrops = 0;
  // The program's own, summed over the bindings; discarded on stop only when
  // switched off, which the soak never does.
  TLossCounts losses;

  // What the program counts as lost, as its tooltip's "Verlorene Datagramme".
  std::uint64_t Lost() const { return losses.Lost(); }
  // Zero when every datagram sent is either counted or counted as lost.
  std::int64_t Unaccounted() const {
    return static_cast<std::int64_t>(sent) - static_cast<std::int64_t>(counted) -
           static_cast<std::int64_t>(Lost());
  }
  // "sent=… sent_per_s=… counted=… kernel_drops=… system_dropped=… too_long=…
  // handling_failed=… receive_failed=… lost=… unaccounted=…"
  std::string Fields() const;
};

// Fills in the program's losses, summed over the server's bindings.
void TakeProgramLosses(const TIdUDPServer& server, SoakAccount& account);
