#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DatagramLosses.h"
#include "LossCounts.h"

// One local endpoint of a server with its socket, and the sender of the
// datagram in hand: an IPv4 UDP socket unless its family or type was changed
// (the syslog receiver's IPv6 socket and TCP listeners).
//
// Threads: the settings (IP, Port, port range) and the socket operations belong
// to the main thread and change only while the server is inactive. While it is
// active, the listener thread receives on the socket and writes SenderIP and
// SenderPort: read those from inside the server's event handlers, or after the
// server was switched off. SocketOpen may be read from any thread.
class TIdSocketHandle {
 public:
  explicit TIdSocketHandle(int defaultPort = 0);
  // Closes the socket if it is still open.
  ~TIdSocketHandle();
  TIdSocketHandle(const TIdSocketHandle&) = delete;
  TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

  // AF_INET (the default) or AF_INET6, which binds with IPV6_V6ONLY so that
  // IPv4 keeps a socket of its own; SOCK_DGRAM (the default) or SOCK_STREAM,
  // a non-blocking listener that reuses its address.
  int Family() const { return family_; }
  void SetFamily(int family) { family_ = family; }
  int SocketType() const { return type_; }
  void SetSocketType(int type) { type_ = type; }

  // Dotted-decimal IPv4 address; empty and "0.0.0.0" mean all local addresses.
  // With AF_INET6 an IPv6 address, empty and "::" meaning all.
  const std::string& IP() const { return ip_; }
  void SetIP(const std::string& ip) { ip_ = ip; }
  // 0 lets the system choose, unless the port range applies. Only the low
  // 16 bits are bound.
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  // A range of ports, tried from the top down, used only when Port is 0 and
  // both ends are nonzero.
  int ClientPortMin() const { return clientPortMin_; }
  void SetClientPortMin(int port) { clientPortMin_ = port; }
  int ClientPortMax() const { return clientPortMax_; }
  void SetClientPortMax(int port) { clientPortMax_ = port; }

  // Sender of the last datagram received here; kept when the socket closes.
  // IPv6 senders as AddressText writes them, a link-local one with its link
  // ("fe80::1%eth0").
  const std::string& SenderIP() const { return senderIP_; }
  int SenderPort() const { return senderPort_; }

  // Datagrams lost at this binding, by cause; kept across activations.
  const TDatagramLosses& Losses() const { return losses_; }
  TDatagramLosses& Losses() { return losses_; }

  // The receive buffer that the system granted the last socket, read back at
  // its creation (bytes as the system counts them); 0 before the first.
  int ReceiveBufferSize() const { return receiveBufferSize_; }
  // What the next socket asks for; kSocketReceiveBufferBytes unless changed,
  // which tests and benchmarks do to provoke or compare losses.
  int RequestedReceiveBufferSize() const { return requestedReceiveBufferSize_; }
  void SetRequestedReceiveBufferSize(int bytes) { requestedReceiveBufferSize_ = bytes; }

  // True from the creation of the socket until it is shut down or closed.
  bool SocketOpen() const { return socketOpen_.load(std::memory_order_acquire); }
  // The system's socket, -1 when there is none.
  int Handle() const { return socket_; }

  // Closes any socket still held and creates a new socket of the family and
  // type; a datagram socket asks for a large receive buffer. Raises
  // EIdInvalidSocket (for IPv6 EIdSocketError with the system's reason), or
  // EIdSocketError when an option is refused.
  void AllocateSocket();
  // Binds the socket by the port rules, then writes the local address back
  // into IP and Port. Raises EIdCouldNotBindSocket (address in use),
  // EIdInvalidPortRange, EIdCanNotBindPortInRange or EIdSocketError.
  // Where the system refuses a port below 1024 (EACCES) and the bind helper
  // is installed, asks it once for a bound socket and takes that instead;
  // its refusals raise as the bind's own failures would.
  void Bind();
  // The bind helper asked on EACCES; the installed one unless changed (tests).
  const std::string& BindHelperPath() const { return bindHelperPath_; }
  void SetBindHelperPath(const std::string& path) { bindHelperPath_ = path; }
  // Gives or takes broadcast permission. Raises EIdSocketError.
  void SetBroadcastFlag(bool enabled);
  // A bound stream socket starts listening. Raises EIdSocketError.
  void Listen();
  // Clears SocketOpen and shuts the socket down in both directions, which
  // wakes a listener waiting on it at once. The socket number stays reserved
  // until CloseSocket, so a listener still using it never meets another file.
  void ShutDownSocket() noexcept;
  // Shuts the socket down (if not done) and closes it. Call only when no
  // thread uses the socket any more.
  void CloseSocket() noexcept;

  // Listener thread. Records the sender of the datagram in hand (both in
  // network byte order); allocates nothing once SenderIP has held an address.
  void RecordSender(std::uint32_t address, std::uint16_t port);
  // The same for an IPv4 or IPv6 sender.
  void RecordSender(const sockaddr& address);

 private:
  void BindPort(int port);
  bool TryBindPort(int port);
  int BindThroughHelper(const sockaddr_storage& address);
  void SetOption(int level, int name, int value);
  void PrepareSocket();
  void BindInRange();
  void ReadLocalAddress();

  int family_ = AF_INET;
  int type_ = SOCK_DGRAM;
  std::string ip_;
  int port_;
  int clientPortMin_ = 0;
  int clientPortMax_ = 0;
  int socket_ = -1;
  std::atomic<bool> socketOpen_{false};
  int requestedReceiveBufferSize_;
  int receiveBufferSize_ = 0;
  std::string bindHelperPath_;
  bool askedBindHelper_ = false;
  TDatagramLosses losses_;
  std::string senderIP_;
  int senderFamily_ = AF_INET;       // of what senderIP_ shows
  std::uint32_t senderAddress_ = 0;  // network order, what senderIP_ shows
  in6_addr senderAddress6_{};
  std::uint32_t senderScope_ = 0;  // its link, with senderAddress6_
  int senderPort_ = 0;
};

// The bindings of a server, in insertion order; owns them. Changed on the main
// thread while the server is inactive.
class TIdSocketHandles {
 public:
  // A new binding with Port = DefaultPort and an empty IP.
  TIdSocketHandle& Add();
  void Clear();
  std::size_t Count() const { return items_.size(); }
  // Raises std::out_of_range for an index at or beyond Count().
  TIdSocketHandle& Items(std::size_t index) { return *items_.at(index); }
  const TIdSocketHandle& Items(std::size_t index) const { return *items_.at(index); }

  int DefaultPort() const { return defaultPort_; }
  void SetDefaultPort(int port) { defaultPort_ = port; }

 private:
  std::vector<std::unique_ptr<TIdSocketHandle>> items_;
  int defaultPort_ = 0;
};

// The losses of all `bindings`, summed. Any thread, while the bindings stay
// as they are.
TLossCounts SumLosses(const TIdSocketHandles& bindings);
