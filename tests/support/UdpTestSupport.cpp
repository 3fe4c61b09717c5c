/*
 * Provides a UDP sender with a known address and port, and the means to carry what a receiving
 * thread saw back to the test. A handler calls Record while its stream and binding are at hand,
 * and the test compares the copy with the sender's IP and port. Failures in the sender throw
 * std::runtime_error.
 */
#include "UdpTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Asks the socket itself, because after a bind to port 0 only the system knows the number.
int BoundPort(int socket) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin_port);
}

}  // namespace

UdpSender::UdpSender(const char* ip)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), ip_(ip) {
  sockaddr_in address = Loopback(0);
  inet_pton(AF_INET, ip, &address.sin_addr);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("test sender socket");
  }
  port_ = BoundPort(socket_);
}

UdpSender::~UdpSender() { ::close(socket_); }

void UdpSender::Send(int port, const std::string& bytes) const {
  const sockaddr_in target = Loopback(port);
  if (sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("test datagram not sent");
  }
}

Delivery Record(TStream& data, const TIdSocketHandle& binding) {
  Delivery delivery;
  // Saved before the read moves it and put back afterwards, so the handler finds the stream as it
  // was.
  delivery.position = data.Position();
  delivery.bytes.resize(static_cast<std::size_t>(data.Size()));
  data.SetPosition(0);
  data.Read(delivery.bytes.data(), delivery.bytes.size());
  data.SetPosition(delivery.position);
  delivery.senderIP = binding.SenderIP();
  delivery.senderPort = binding.SenderPort();
  // Kept as an address to compare, not as a copy of the binding.
  delivery.binding = &binding;
  delivery.thread = std::this_thread::get_id();
  return delivery;
}

void Signal::Set() {
  std::lock_guard lock(mutex_);
  isSet_ = true;
  set_.notify_all();
}

bool Signal::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate covers a Set() that came before the wait as well as spurious wakeups; the flag
  // is never cleared, so later waits return at once.
  return set_.wait_for(lock, timeout, [&] { return isSet_; });
}
