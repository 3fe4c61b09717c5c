// The receiver's IPv6 socket and TCP listeners fall back to the bind helper
// as its IPv4 bindings do, where their own bind of port 514 is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <ostream>
#include <string>

#include "HelperProcess.h"
#include "IdExceptions.h"
#include "IdSocketHandle.h"
#include "TakenPort.h"

namespace {

// Binds `address`:514 through a binding of `family` and `type`, inside the
// unprivileged process: "bound" or what went wrong.
std::string HandOver(int family, int type, const std::string& address) {
  TIdSocketHandle handle;
  handle.SetFamily(family);
  handle.SetSocketType(type);
  handle.SetBindHelperPath(BuiltBindHelper());
  handle.SetIP(address);
  handle.SetPort(514);
  handle.AllocateSocket();
  const int number = handle.Handle();
  try {
    handle.Bind();
    if (type == SOCK_STREAM) handle.Listen();
  } catch (const EIdException& error) {
    return error.Message();
  }
  if (handle.Handle() != number) return "the socket number changed";
  if (handle.IP() != address || handle.Port() != 514) return "bound elsewhere: " + handle.IP();
  const bool blocking = (fcntl(handle.Handle(), F_GETFL) & O_NONBLOCK) == 0;
  if (type == SOCK_STREAM && blocking) return "a listener that blocks";
  return "bound";
}

struct FallbackCase {
  int family;
  int type;
  const char* address;
  const char* name;
};

// Names the case in the list of tests, as ctest shows it.
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

// A test per socket, so that one that cannot be checked here is listed as
// skipped, with its reason, while the others still check theirs.
class StreamBindFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(StreamBindFallbackTest, ASocketOfPort514IsTakenFromTheHelper) {
  const FallbackCase& c = GetParam();
  const int own = OwnBindError(c.family, c.type, c.address, 514);
  if (own == EADDRINUSE) {
    SKIP_FOR_TAKEN_PORT(std::string("port 514 is taken by another program for ") + c.name);
  }
  // A machine without IPv6 skips, with CI=true too, as the other IPv6 tests
  // do: it lacks what the case needs, and nothing of ours is at fault. The
  // IPv4 case never skips for a missing address: it fails below.
  if (c.family == AF_INET6 && (own == EADDRNOTAVAIL || own == EAFNOSUPPORT)) {
    GTEST_SKIP() << "no IPv6 on this machine: " << std::strerror(own);
  }
  // Started by root, the helper may bind 514 although the caller may not.
  const std::string expected = geteuid() == 0 ? "bound" : "Socket Error # 13\r\nAccess denied.";
  EXPECT_EQ(RunWithoutBindPrivilege([&] { return HandOver(c.family, c.type, c.address); }),
            expected);
}

INSTANTIATE_TEST_SUITE_P(Transports, StreamBindFallbackTest,
                         ::testing::Values(FallbackCase{AF_INET6, SOCK_DGRAM, "::1", "UdpOnIPv6"},
                                           FallbackCase{AF_INET, SOCK_STREAM, "127.0.0.1",
                                                        "TcpOnIPv4"},
                                           FallbackCase{AF_INET6, SOCK_STREAM, "::1", "TcpOnIPv6"}),
                         [](const ::testing::TestParamInfo<FallbackCase>& fallback) {
                           return std::string(fallback.param.name);
                         });

}  // namespace
