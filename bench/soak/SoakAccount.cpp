/*
 * Formats an account as one line of key=value fields and fills in its losses from a server's
 * bindings.
 */
#include "SoakAccount.h"

#include <cinttypes>
#include <cstdio>

#include "IdUDPServer.h"

std::string SoakAccount::Fields() const {
  char text[512];
  // The last field is signed: 100 sent with 101 counted and none lost gives unaccounted=-1.
  std::snprintf(text, sizeof text,
                "sent=%" PRIu64 " sent_per_s=%.0f counted=%" PRIu64 " kernel_drops=%" PRIu64
                " system_dropped=%" PRIu64 " too_long=%" PRIu64 " handling_failed=%" PRIu64
                " receive_failed=%" PRIu64 " lost=%" PRIu64 " unaccounted=%" PRId64,
                sent, sentPerSecond, counted, kernelDrops, losses.systemDropped, losses.tooLong,
                losses.handlingFailed, losses.receiveFailed, Lost(), Unaccounted());
  return text;
}

void TakeProgramLosses(const TIdUDPServer& server, SoakAccount& account) {
  account.losses = SumLosses(server.Bindings());
}
