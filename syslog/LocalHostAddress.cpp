#include "LocalHostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

enum class Lookup { NotStarted, OnCallingThread, InBackground, Done };

struct HostAddressState {
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<bool> known{false};
  Lookup lookup = Lookup::NotStarted;
  // Tells a lookup that outlived a reset that its answer is no longer wanted.
  std::uint64_t generation = 0;
  std::string address;
  const std::string notYetKnown;
  std::function<std::string()> resolver;
};

// Never destroyed: a background lookup stuck in the resolver may still touch
// it while the process exits.
HostAddressState& State() {
  static HostAddressState* const state = new HostAddressState;
  return *state;
}

std::string LookUp(const std::function<std::string()>& resolver) {
  try {
    return resolver ? resolver() : ResolveLocalHostAddress();
  } catch (...) {
    // A failed lookup leaves the default empty; messages are made all the same.
    return {};
  }
}

void Publish(HostAddressState& state, std::uint64_t generation, std::string address) {
  {
    std::lock_guard lock(state.mutex);
    if (generation != state.generation) return;
    state.address = std::move(address);
    state.lookup = Lookup::Done;
    state.known.store(true, std::memory_order_release);
  }
  state.done.notify_all();
}

}  // namespace

void StartLocalHostAddressLookup() {
  HostAddressState& state = State();
  std::unique_lock lock(state.mutex);
  if (state.lookup != Lookup::NotStarted) return;
  const std::uint64_t generation = state.generation;
  std::function<std::string()> resolver = state.resolver;
  state.lookup = Lookup::InBackground;
  lock.unlock();
  try {
    // Detached: nobody waits for it, also not at exit.
    std::thread([&state, generation, resolver = std::move(resolver)] {
      Publish(state, generation, LookUp(resolver));
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the first message looks up itself.
    lock.lock();
    if (state.generation == generation) state.lookup = Lookup::NotStarted;
  }
}

const std::string& LocalHostAddress() {
  HostAddressState& state = State();
  if (state.known.load(std::memory_order_acquire)) return state.address;
  std::unique_lock lock(state.mutex);
  if (state.lookup == Lookup::InBackground) return state.notYetKnown;
  if (state.lookup == Lookup::NotStarted) {
    const std::uint64_t generation = state.generation;
    const std::function<std::string()> resolver = state.resolver;
    state.lookup = Lookup::OnCallingThread;
    lock.unlock();
    Publish(state, generation, LookUp(resolver));
    lock.lock();
  }
  state.done.wait(lock, [&] { return state.lookup != Lookup::OnCallingThread; });
  return state.lookup == Lookup::Done ? state.address : state.notYetKnown;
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
  {
    std::lock_guard lock(state.mutex);
    state.resolver = std::move(resolver);
    state.address.clear();
    state.known.store(false, std::memory_order_release);
    state.lookup = Lookup::NotStarted;
    ++state.generation;
  }
  // Callers waiting for a dropped lookup get the empty default.
  state.done.notify_all();
}
