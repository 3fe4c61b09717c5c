// A test binary that holds or meets a port the whole machine shares without
// the ctest RESOURCE_LOCK for it would run beside another such test under
// ctest -j and fail or skip at random. syslog_discover_tests links every test
// binary with -Wl,--wrap=bind, so that each bind of our own code (the
// receiver's included) comes here first, and names the binary's lock in
// SYSLOG_TEST_RESOURCE_LOCK.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int __real_bind(int fd, const sockaddr* address, socklen_t length);
extern "C" int __wrap_bind(int fd, const sockaddr* address, socklen_t length);

namespace {

struct FixedPort {
  int port;
  std::string_view lock;
};

constexpr FixedPort kFixedPorts[] = {{514, "port_514"}, {6514, "port_6514"}};

int PortOf(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return 0;
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    return ntohs(v4.sin_port);
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    return ntohs(v6.sin6_port);
  }
  return 0;
}

// write() alone: the bind may come from a child forked by a threaded test.
[[noreturn]] void AbortWithoutLock(std::string_view lock) {
  const std::string_view parts[] = {
      "\nA test bound a port the machine shares without its ctest RESOURCE_LOCK ", lock,
      ": give its binary RESOURCE_LOCK ", lock, " in syslog_discover_tests.\n"};
  for (const std::string_view part : parts) {
    if (write(STDERR_FILENO, part.data(), part.size()) < 0) break;
  }
  std::abort();
}

}  // namespace

extern "C" int __wrap_bind(int fd, const sockaddr* address, socklen_t length) {
  const int result = __real_bind(fd, address, length);
  const int error = errno;
  // A bind refused for want of privilege or of the address neither held nor
  // met the port; one that got it or found it taken did.
  if (result == 0 || error == EADDRINUSE) {
    const int port = PortOf(address, length);
    for (const FixedPort& fixed : kFixedPorts) {
      if (port == fixed.port && fixed.lock != SYSLOG_TEST_RESOURCE_LOCK) {
        AbortWithoutLock(fixed.lock);
      }
    }
  }
  errno = error;
  return result;
}
