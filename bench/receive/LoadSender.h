#pragma once

#include <sys/socket.h>

#include <cstddef>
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
  // From now on the datagrams come from `senders` addresses of 127.0.0.0/8
  // (1: 127.0.0.1 alone, as before): every 20th from 127.0.0.9, the others
  // from the rest in turn, each far less often.
  void SetSenders(std::uint32_t senders) { senders_ = senders; }
  // The address that sends most: 127.0.0.9, or 127.0.0.1 when alone.
  static const char* HeavySender(std::uint32_t senders);

 private:
  // Sends the datagrams numbered first .. first+count-1; returns how many went.
  std::uint64_t SendBatch(int port, std::uint64_t first, std::uint64_t count);

  // The source address of the datagram numbered `number`, in host order.
  std::uint32_t SourceOf(std::uint64_t number) const;
  // Sends the datagram numbered `number` from its source address.
  void SetSource(msghdr& message, char* control, std::size_t size, std::uint64_t number) const;

  int socket_;
  std::vector<std::string> batch_;
  std::uint32_t senders_ = 1;
};
