// The receiver's IPv6 socket and TCP listeners fall back to the bind helper
// as its IPv4 bindings do, where their own bind of port 514 is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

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

TEST(StreamBindFallbackTest, IPv6AndTcpSocketsOfPort514AreTakenFromTheHelper) {
  const struct {
    int family;
    int type;
    const char* address;
  } cases[] = {
      {AF_INET6, SOCK_DGRAM, "::1"},
      {AF_INET, SOCK_STREAM, "127.0.0.1"},
      {AF_INET6, SOCK_STREAM, "::1"},
  };
  std::string taken;
  for (const auto& c : cases) {
    const std::string name = std::string(c.address) + (c.type == SOCK_STREAM ? " tcp" : " udp");
    SCOPED_TRACE(name);
    const int own = OwnBindError(c.family, c.type, c.address, 514);
    if (own == EADDRINUSE) {  // another program holds the port there
      taken += name + "; ";
      continue;
    }
    if (own == EADDRNOTAVAIL || own == EAFNOSUPPORT) continue;
    // Started by root, the helper may bind 514 although the caller may not.
    const std::string expected = geteuid() == 0 ? "bound" : "Socket Error # 13\r\nAccess denied.";
    EXPECT_EQ(RunWithoutBindPrivilege([&] { return HandOver(c.family, c.type, c.address); }),
              expected);
  }
  if (!taken.empty()) SKIP_FOR_TAKEN_PORT("port 514 is taken by another program for " + taken);
}

}  // namespace
