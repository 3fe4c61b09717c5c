#include "IdSocketHandle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "AddressText.h"
#include "BindHelperClient.h"
#include "IdExceptions.h"
#include "SocketReceiveBuffer.h"

namespace {

sockaddr* AsSockaddr(sockaddr_storage& address) { return reinterpret_cast<sockaddr*>(&address); }

// Ports below this need a privilege to bind.
constexpr int kFirstUnprivilegedPort = 1024;

socklen_t AddressLength(int family) {
  return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// The local address to bind: `ip` (empty: all addresses) and `port` of
// `family`. Raises EIdSocketError (EINVAL) for an address that is not one.
sockaddr_storage LocalAddress(int family, const std::string& ip, std::uint16_t port) {
  sockaddr_storage address{};
  address.ss_family = static_cast<sa_family_t>(family);
  if (family == AF_INET6) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
    ipv6.sin6_port = htons(port);
    if (!ip.empty() && inet_pton(AF_INET6, ip.c_str(), &ipv6.sin6_addr) != 1) {
      throw EIdSocketError(EINVAL);
    }
  } else {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
    ipv4.sin_port = htons(port);
    if (!ip.empty() && inet_pton(AF_INET, ip.c_str(), &ipv4.sin_addr) != 1) {
      throw EIdSocketError(EINVAL);
    }
  }
  return address;
}

}  // namespace

TIdSocketHandle::TIdSocketHandle(int defaultPort)
    : port_(defaultPort),
      requestedReceiveBufferSize_(kSocketReceiveBufferBytes),
      bindHelperPath_(InstalledBindHelperPath()) {}

TIdSocketHandle::~TIdSocketHandle() { CloseSocket(); }

void TIdSocketHandle::AllocateSocket() {
  CloseSocket();
  const int nonBlocking = type_ == SOCK_STREAM ? SOCK_NONBLOCK : 0;
  socket_ = ::socket(family_, type_ | SOCK_CLOEXEC | nonBlocking, 0);
  if (socket_ < 0) {
    // Where IPv6 is missing, the system's reason says more than the fixed text.
    if (family_ == AF_INET6) throw EIdSocketError(errno);
    throw EIdInvalidSocket();
  }
  socketOpen_.store(true, std::memory_order_release);
  if (family_ == AF_INET6) SetOption(IPPROTO_IPV6, IPV6_V6ONLY, 1);
  // A listener switched off and on again must not wait for the old
  // connections' TIME_WAIT to end.
  if (type_ == SOCK_STREAM) SetOption(SOL_SOCKET, SO_REUSEADDR, 1);
  PrepareSocket();
  losses_.NewSocket();
}

void TIdSocketHandle::SetOption(int level, int name, int value) {
  if (setsockopt(socket_, level, name, &value, sizeof value) != 0) throw EIdSocketError(errno);
}

void TIdSocketHandle::PrepareSocket() {
  if (type_ == SOCK_STREAM) {
    // The helper's socket comes blocking; a listener must never block.
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    return;
  }
  RequestSocketReceiveBuffer(socket_, requestedReceiveBufferSize_);
  receiveBufferSize_ = GrantedSocketReceiveBuffer(socket_);
}

void TIdSocketHandle::Bind() {
  askedBindHelper_ = false;
  if (port_ != 0 || clientPortMin_ == 0 || clientPortMax_ == 0) {
    BindPort(port_);
  } else {
    BindInRange();
  }
  ReadLocalAddress();
}

void TIdSocketHandle::BindPort(int port) {
  if (!TryBindPort(port)) throw EIdCouldNotBindSocket();
}

// False when the address is in use; raises on any other failure.
bool TIdSocketHandle::TryBindPort(int port) {
  sockaddr_storage address = LocalAddress(family_, ip_, static_cast<std::uint16_t>(port & 0xFFFF));
  if (::bind(socket_, AsSockaddr(address), AddressLength(family_)) == 0) return true;
  int error = errno;
  const int bound = port & 0xFFFF;
  if (error == EACCES && bound > 0 && bound < kFirstUnprivilegedPort && !askedBindHelper_ &&
      BindHelperPresent(bindHelperPath_)) {
    askedBindHelper_ = true;
    error = BindThroughHelper(address);
    if (error == 0) return true;
  }
  if (error == EADDRINUSE) return false;
  throw EIdSocketError(error);
}

// Puts the helper's socket in place of ours under the same number, so that
// nothing holding the number notices, and prepares it as ours was. Returns
// the helper's error number, 0 on success.
int TIdSocketHandle::BindThroughHelper(const sockaddr_storage& address) {
  const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
  const TBindHelperAnswer answer =
      family_ == AF_INET && type_ == SOCK_DGRAM
          ? AskBindHelper(bindHelperPath_, ipv4.sin_addr, ntohs(ipv4.sin_port), EACCES)
          : AskBindHelper(bindHelperPath_, address, type_, EACCES);
  if (answer.socket < 0) return answer.error;
  const bool replaced = ::dup3(answer.socket, socket_, O_CLOEXEC) == socket_;
  const int error = errno;
  ::close(answer.socket);
  if (!replaced) return error;
  PrepareSocket();
  return 0;
}

void TIdSocketHandle::BindInRange() {
  if (clientPortMin_ > clientPortMax_) throw EIdInvalidPortRange(clientPortMin_, clientPortMax_);
  for (int port = clientPortMax_; port >= clientPortMin_; --port) {
    if (TryBindPort(port)) {
      port_ = port;
      return;
    }
  }
  throw EIdCanNotBindPortInRange(clientPortMin_, clientPortMax_);
}

void TIdSocketHandle::ReadLocalAddress() {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(socket_, AsSockaddr(local), &length) != 0) throw EIdSocketError(errno);
  char text[kAddressTextSize];
  AddressText(*AsSockaddr(local), text);
  ip_ = text;
  port_ = AddressPort(*AsSockaddr(local));
}

void TIdSocketHandle::Listen() {
  if (::listen(socket_, SOMAXCONN) != 0) throw EIdSocketError(errno);
}

void TIdSocketHandle::SetBroadcastFlag(bool enabled) {
  const int value = enabled ? -1 : 0;  // all bits set for on
  if (setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) {
    throw EIdSocketError(errno);
  }
}

void TIdSocketHandle::ShutDownSocket() noexcept {
  if (!socketOpen_.exchange(false, std::memory_order_acq_rel)) return;
  // On an unconnected UDP socket this reports ENOTCONN but still marks the
  // socket shut down and wakes every poll() on it.
  ::shutdown(socket_, SHUT_RDWR);
}

void TIdSocketHandle::CloseSocket() noexcept {
  if (socket_ < 0) return;
  ShutDownSocket();
  ::close(socket_);
  socket_ = -1;
}

void TIdSocketHandle::RecordSender(std::uint32_t address, std::uint16_t port) {
  // Most datagrams come from the sender of the one before.
  if (address != senderAddress_ || senderFamily_ != AF_INET || senderIP_.empty()) {
    char text[INET_ADDRSTRLEN] = {};
    const in_addr sender{address};
    inet_ntop(AF_INET, &sender, text, sizeof text);
    senderIP_.assign(text);  // reuses the string's storage
    senderAddress_ = address;
    senderFamily_ = AF_INET;
  }
  senderPort_ = ntohs(port);
}

void TIdSocketHandle::RecordSender(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
    RecordSender(ipv4.sin_addr.s_addr, ipv4.sin_port);
    return;
  }
  const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
  // A link-local sender on another link is another sender.
  if (senderFamily_ != AF_INET6 || senderIP_.empty() || ipv6.sin6_scope_id != senderScope_ ||
      std::memcmp(&ipv6.sin6_addr, &senderAddress6_, sizeof senderAddress6_) != 0) {
    char text[kAddressTextSize];
    AddressText(address, text);
    senderIP_.assign(text);  // reuses the string's storage
    senderAddress6_ = ipv6.sin6_addr;
    senderScope_ = ipv6.sin6_scope_id;
    senderFamily_ = AF_INET6;
  }
  senderPort_ = AddressPort(address);
}

TIdSocketHandle& TIdSocketHandles::Add() {
  items_.push_back(std::make_unique<TIdSocketHandle>(defaultPort_));
  return *items_.back();
}

void TIdSocketHandles::Clear() { items_.clear(); }

TLossCounts SumLosses(const TIdSocketHandles& bindings) {
  TLossCounts sums;
  for (std::size_t i = 0; i < bindings.Count(); ++i) sums += bindings.Items(i).Losses().Counts();
  return sums;
}
