#pragma once

#include <ostream>
#include <string>

// Sockets for tests of TCP and IPv6 reception on the loopback addresses.
// Failures of the system calls fail the calling test (GoogleTest ADD_FAILURE).

// A port that was free a moment ago for UDP and TCP on IPv4 and IPv6 alike,
// as a receiver of all four needs it.
int FreeDualPort();

// True when this machine has IPv6 on its loopback ("::1").
bool IPv6Available();

// A UDP socket on "::1" with a port of its own, to send datagrams to "::1".
class Udp6Sender {
 public:
  Udp6Sender();
  ~Udp6Sender();
  Udp6Sender(const Udp6Sender&) = delete;
  Udp6Sender& operator=(const Udp6Sender&) = delete;

  int Port() const { return port_; }
  void Send(int port, const std::string& bytes) const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A TCP connection to the loopback address of `family` ("127.0.0.1" or "::1").
class TcpClient {
 public:
  TcpClient(int family, int port);
  // To "127.0.0.1" from `from`, an IPv4 address of the loopback network
  // (all of 127.0.0.0/8 is local on Linux), as another sender would connect.
  TcpClient(int port, const char* from);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  bool Connected() const { return connected_; }
  int Port() const { return port_; }
  // Sends all of `bytes`, blocking while the receiver holds back; false when
  // the connection failed meanwhile.
  bool Send(const std::string& bytes) const;
  // Sends without blocking as much of `bytes` as fits; returns how much.
  std::size_t SendSome(const std::string& bytes) const;
  // True when the receiver closed the connection within 10 s: a read gives
  // its end or a reset.
  bool ClosedByPeer() const;
  // How the receiver ended the connection, within 10 s: in order (a FIN, a
  // read gives 0) or with a reset; kNone when it did not.
  enum class End { kNone, kInOrder, kReset };
  End EndByPeer() const;
  // True once the receiver's system has taken every byte sent, within 10 s:
  // none waits unacknowledged in this socket.
  bool Delivered() const;
  void Close();

 private:
  int socket_ = -1;
  int port_ = 0;
  bool connected_ = false;
};

// For the failure messages of GoogleTest.
inline void PrintTo(TcpClient::End end, std::ostream* out) {
  *out << (end == TcpClient::End::kInOrder ? "in order"
           : end == TcpClient::End::kReset ? "reset"
                                           : "not ended");
}
