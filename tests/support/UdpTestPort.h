#pragma once

#include <string>

// UDP helpers for tests on 127.0.0.1. Failures of the system calls fail the
// test that called them (GoogleTest ADD_FAILURE).

// A port that was free a moment ago (the system's choice for port 0).
int FreeUdpPort();

// True when a socket can be bound to 0.0.0.0:port right now.
bool UdpPortIsFree(int port);

// Sends one datagram to 127.0.0.1:port.
void SendUdp(int port, const std::string& datagram);

// Holds a UDP port bound on all local addresses, so that nobody else can bind it:
// `port`, or one the system chooses. A failed bind fails the calling test.
class BlockedUdpPort {
 public:
  explicit BlockedUdpPort(int port = 0);
  ~BlockedUdpPort();
  BlockedUdpPort(const BlockedUdpPort&) = delete;
  BlockedUdpPort& operator=(const BlockedUdpPort&) = delete;

  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};
