#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sends syslog datagrams of about 120 bytes to 127.0.0.1, as fast as it can or
// paced at a number per second, in batches of one system call (sendmmsg) so
// that the sender outpaces the receivers.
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
  // Sends the datagrams numbered first .. first+count-1; returns how many went.
  std::uint64_t SendBatch(int port, std::uint64_t first, std::uint64_t count);

  int socket_;
  std::vector<std::string> batch_;
};
