#pragma once

#include <sys/socket.h>

// Where and how a HeldPort binds.
struct PortToHold {
  int port = 0;           // 0: one that the system chooses
  int family = AF_INET;   // AF_INET6 binds IPv6 alone
  int type = SOCK_DGRAM;  // a SOCK_STREAM socket listens
  bool loopback = false;  // 127.0.0.1 or ::1 instead of every address
  // A bind that fails fails the calling test (GoogleTest ADD_FAILURE), unless
  // it may: then only Bound() says so, as when the port is probed.
  bool mayFail = false;
};

// A port held by a socket of this process until destroyed, so that a bind of
// the code under test to it fails: HeldPort taken; or, for TCP over IPv6 at a
// port the test chose, HeldPort held({.port = port, .family = AF_INET6,
// .type = SOCK_STREAM}). Made and dropped at once, it probes whether the port
// is free: HeldPort({.port = port, .mayFail = true}).Bound().
class HeldPort {
 public:
  explicit HeldPort(PortToHold what = {});
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  bool Bound() const { return socket_ >= 0; }
  // The port held; 0 unless bound.
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};
