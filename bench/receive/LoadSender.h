#pragma once

#include <cstdint>
#include <string>

// Sends syslog datagrams of about 120 bytes to 127.0.0.1, as fast as it can or
// paced at a number per second.
class LoadSender {
 public:
  LoadSender();
  ~LoadSender();
  LoadSender(const LoadSender&) = delete;
  LoadSender& operator=(const LoadSender&) = delete;

  // Sends `count` datagrams to `port`; `perSecond` 0 means unpaced. Returns how
  // many the system accepted.
  std::uint64_t Send(int port, std::uint64_t count, std::uint64_t perSecond);
  // One datagram, to wake a receiver before the load.
  void SendOne(int port);

 private:
  bool SendNumbered(int port, std::uint64_t number);

  int socket_;
  std::string datagram_;
};
