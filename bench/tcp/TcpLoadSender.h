#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Sends syslog messages of 120 bytes, each ended by LF, to 127.0.0.1 over a
// number of TCP connections, as fast as the connections take them or paced
// at a number per second; many frames per system call, so that the sender
// outpaces the receivers. Every frame is written whole, so the count of
// frames sent is exact.
class TcpLoadSender {
 public:
  static constexpr std::size_t kMessageLength = 120;
  static constexpr std::size_t kFrameLength = kMessageLength + 1;

  // Connects `connections` times to `port`; Connected() tells whether all did.
  TcpLoadSender(int port, int connections);
  ~TcpLoadSender();
  TcpLoadSender(const TcpLoadSender&) = delete;
  TcpLoadSender& operator=(const TcpLoadSender&) = delete;

  bool Connected() const { return connected_; }
  // Sends `count` frames spread evenly over the connections; `perSecond` 0
  // means unpaced. Stops early at `until`, once the frames begun are written.
  // Returns how many frames were written whole.
  std::uint64_t Send(
      std::uint64_t count, std::uint64_t perSecond,
      std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
  // Closes every connection.
  void Close();

 private:
  struct Connection {
    int fd = -1;
    std::string pending;  // frames not yet written
    std::size_t offset = 0;
    std::uint64_t bytesWritten = 0;
    bool failed = false;
  };

  void Fill(Connection& connection, std::uint64_t frames);
  // Writes what the ready connections take; false when none is left to write to.
  bool WriteReady(int timeoutMs);

  std::vector<Connection> connections_;
  std::uint64_t nextNumber_ = 1;
  bool connected_ = true;
};
