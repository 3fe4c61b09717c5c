#include "IdSocketHandle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "BindHelperClient.h"
#include "IdExceptions.h"
#include "SocketReceiveBuffer.h"

namespace {

sockaddr* AsSockaddr(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

// Ports below this need a privilege to bind.
constexpr int kFirstUnprivilegedPort = 1024;

std::string DottedDecimal(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

}  // namespace

TIdSocketHandle::TIdSocketHandle(int defaultPort)
    : port_(defaultPort),
      requestedReceiveBufferSize_(kSocketReceiveBufferBytes),
      bindHelperPath_(InstalledBindHelperPath()) {}

TIdSocketHandle::~TIdSocketHandle() { CloseSocket(); }

void TIdSocketHandle::AllocateSocket() {
  CloseSocket();
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw EIdInvalidSocket();
  socketOpen_.store(true, std::memory_order_release);
  PrepareSocket();
  losses_.NewSocket();
}

void TIdSocketHandle::PrepareSocket() {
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
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
  if (!ip_.empty() && inet_pton(AF_INET, ip_.c_str(), &address.sin_addr) != 1) {
    throw EIdSocketError(EINVAL);
  }
  if (::bind(socket_, AsSockaddr(address), sizeof address) == 0) return true;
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
int TIdSocketHandle::BindThroughHelper(const sockaddr_in& address) {
  const TBindHelperAnswer answer =
      AskBindHelper(bindHelperPath_, address.sin_addr, ntohs(address.sin_port), EACCES);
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
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockname(socket_, AsSockaddr(local), &length) != 0) throw EIdSocketError(errno);
  ip_ = DottedDecimal(local.sin_addr);
  port_ = ntohs(local.sin_port);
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
  if (address != senderAddress_ || senderIP_.empty()) {
    char text[INET_ADDRSTRLEN] = {};
    const in_addr sender{address};
    inet_ntop(AF_INET, &sender, text, sizeof text);
    senderIP_.assign(text);  // reuses the string's storage
    senderAddress_ = address;
  }
  senderPort_ = ntohs(port);
}

TIdSocketHandle& TIdSocketHandles::Add() {
  items_.push_back(std::make_unique<TIdSocketHandle>(defaultPort_));
  return *items_.back();
}

void TIdSocketHandles::Clear() { items_.clear(); }
