/*
 * Finds usable loopback ports and sends test traffic over UDP on IPv6 and over TCP. The
 * constructors open a socket, bind or connect it and then read back its local port, by which a
 * test can recognise the sender at the receiver. A constructor that fails records a test failure
 * but does not throw, so the object exists with port 0 and the test goes on. The checks on what
 * the receiver did give up after about 10 seconds, while a blocking send has no limit of its own.
 */
#include "StreamTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "HeldPort.h"

namespace {

socklen_t Length(int family) {
  return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// Starts from zeroes, so an IPv6 address has no scope or flow label. The IPv4 constants are in
// host order and need htonl, while the in6addr values are in network order already.
sockaddr_storage Address(int family, bool loopback, int port) {
  sockaddr_storage address{};
  address.ss_family = static_cast<sa_family_t>(family);
  if (family == AF_INET6) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
    ipv6.sin6_port = htons(static_cast<std::uint16_t>(port));
    ipv6.sin6_addr = loopback ? in6addr_loopback : in6addr_any;
  } else {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
    ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
    ipv4.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
  }
  return address;
}

// Gives the port the system chose in a bind to port 0 or in a connect. If getsockname fails, the
// zeroed structure takes the IPv4 branch and gives 0.
int LocalPort(int socket) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
  return local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(local).sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port);
}

// Tries the four pairs of family and type one after the other; each HeldPort is a temporary that
// is gone before the next is made. IPv6Available is asked only after an IPv6 bind failed.
bool FreeForAll(int port) {
  bool free = true;
  for (int family : {AF_INET, AF_INET6}) {
    for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
      const bool bound =
          HeldPort({.port = port, .family = family, .type = type, .mayFail = true}).Bound();
      // Without IPv6 only the IPv4 ports count.
      if (!bound && (family == AF_INET || IPv6Available())) free = false;
    }
  }
  return free;
}

}  // namespace

// A port free for one family and type may be taken for another, hence up to 100 candidates.
// Nothing holds the port on return, so another process can still take it. A result of 0 comes with
// a recorded failure.
int FreeDualPort() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int port = HeldPort({.mayFail = true}).Port();
    if (port == 0) break;
    if (FreeForAll(port)) return port;
  }
  ADD_FAILURE() << "no port free for UDP and TCP";
  return 0;
}

bool IPv6Available() {
  return HeldPort({.family = AF_INET6, .loopback = true, .mayFail = true}).Bound();
}

Udp6Sender::Udp6Sender() : socket_(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_storage address = Address(AF_INET6, true, 0);
  if (socket_ < 0 ||
      ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), Length(AF_INET6)) != 0) {
    ADD_FAILURE() << "IPv6 sender: " << std::strerror(errno);
    return;
  }
  // Known before the first datagram, because the bind to port 0 has already fixed it.
  port_ = LocalPort(socket_);
}

Udp6Sender::~Udp6Sender() {
  if (socket_ >= 0) ::close(socket_);
}

void Udp6Sender::Send(int port, const std::string& bytes) const {
  const sockaddr_storage target = Address(AF_INET6, true, port);
  const auto sent = ::sendto(socket_, bytes.data(), bytes.size(), 0,
                             reinterpret_cast<const sockaddr*>(&target), Length(AF_INET6));
  EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size())) << std::strerror(errno);
}

TcpClient::TcpClient(int family, int port)
    : socket_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_storage target = Address(family, true, port);
  connected_ = socket_ >= 0 &&
               ::connect(socket_, reinterpret_cast<const sockaddr*>(&target), Length(family)) == 0;
  if (!connected_) {
    ADD_FAILURE() << "connect to port " << port << ": " << std::strerror(errno);
    return;
  }
  port_ = LocalPort(socket_);
}

// Binding before connecting sets the source address; the source port stays 0, so the system picks
// one.
TcpClient::TcpClient(int port, const char* from)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in source{};
  source.sin_family = AF_INET;
  const sockaddr_storage target = Address(AF_INET, true, port);
  connected_ = socket_ >= 0 && ::inet_pton(AF_INET, from, &source.sin_addr) == 1 &&
               ::bind(socket_, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
               ::connect(socket_, reinterpret_cast<const sockaddr*>(&target), Length(AF_INET)) == 0;
  if (!connected_) {
    ADD_FAILURE() << "connect to port " << port << " from " << from << ": " << std::strerror(errno);
    return;
  }
  port_ = LocalPort(socket_);
}

TcpClient::~TcpClient() { Close(); }

// A send may take part of the data: if 6 of 10 bytes go, the next call starts at offset 6 with 4
// left. MSG_NOSIGNAL turns a connection closed by the receiver into a false result, where SIGPIPE
// would end the test process.
bool TcpClient::Send(const std::string& bytes) const {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t now = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return false;
    sent += static_cast<std::size_t>(now);
  }
  return true;
}

// Gives 0 both when the socket's buffer is full and when the connection failed, so a caller cannot
// tell these apart here.
std::size_t TcpClient::SendSome(const std::string& bytes) const {
  const ssize_t now = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return now > 0 ? static_cast<std::size_t>(now) : 0;
}

// The poll also wakes for a hang-up or an error. Data from the receiver gives false, and one byte
// of it is consumed.
bool TcpClient::ClosedByPeer() const {
  pollfd wait{socket_, POLLIN, 0};
  if (::poll(&wait, 1, 10'000) != 1) return false;
  char byte = 0;
  const ssize_t got = ::recv(socket_, &byte, 1, MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno == ECONNRESET);
}

// Linux reports a reset to one read and an ordinary end to later ones, so call this before
// ClosedByPeer if the kind of end matters.
TcpClient::End TcpClient::EndByPeer() const {
  pollfd wait{socket_, POLLIN, 0};
  if (::poll(&wait, 1, 10'000) != 1) return End::kNone;
  char byte = 0;
  const ssize_t got = ::recv(socket_, &byte, 1, MSG_DONTWAIT);
  if (got == 0) return End::kInOrder;
  return got < 0 && errno == ECONNRESET ? End::kReset : End::kNone;
}

bool TcpClient::Delivered() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int unacknowledged = 0;
    if (::ioctl(socket_, SIOCOUTQ, &unacknowledged) != 0) return false;
    if (unacknowledged == 0) return true;
    // Checked after the count, so a queue that empties during the last sleep still gives true.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TcpClient::Close() {
  if (socket_ >= 0) ::close(socket_);
  // Keeps the destructor from closing the number again after an explicit Close, when it may belong
  // to another descriptor.
  socket_ = -1;
}
