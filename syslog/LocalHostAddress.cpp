#include "LocalHostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct HostAddressState {
  std::mutex mutex;
  std::atomic<bool> known{false};
  std::string address;
  std::function<std::string()> resolver;
};

HostAddressState& State() {
  static HostAddressState state;
  return state;
}

std::string LookUp(const std::function<std::string()>& resolver) {
  try {
    return resolver ? resolver() : ResolveLocalHostAddress();
  } catch (...) {
    // A failed lookup leaves the default empty; messages are made all the same.
    return {};
  }
}

}  // namespace

const std::string& LocalHostAddress() {
  HostAddressState& state = State();
  if (state.known.load(std::memory_order_acquire)) return state.address;
  std::lock_guard lock(state.mutex);
  if (!state.known.load(std::memory_order_relaxed)) {
    state.address = LookUp(state.resolver);
    state.known.store(true, std::memory_order_release);
  }
  return state.address;
}

std::string ResolveLocalHostAddress() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return {};
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
  if (list->ai_addr == nullptr || list->ai_addrlen < sizeof(sockaddr_in)) return {};
  sockaddr_in address{};
  std::memcpy(&address, list->ai_addr, sizeof address);
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
  return text;
}

void ResetLocalHostAddress(std::function<std::string()> resolver) {
  HostAddressState& state = State();
  std::lock_guard lock(state.mutex);
  state.resolver = std::move(resolver);
  state.address.clear();
  state.known.store(false, std::memory_order_release);
}
