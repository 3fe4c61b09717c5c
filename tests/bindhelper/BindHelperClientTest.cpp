// The program's side of the exchange for UDP and TCP over IPv4 and IPv6:
// what it asks, and which sockets it takes.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "BindHelperClient.h"
#include "HelperProcess.h"
#include "TakenPort.h"

namespace {

constexpr int kFallback = 12345;  // no error number: shows that the fall-back was taken

struct Request {
  int family;
  int type;
  std::string Name() const {
    return std::string(type == SOCK_DGRAM ? "udp" : "tcp") + (family == AF_INET ? "4" : "6");
  }
};

const Request kRequests[] = {
    {AF_INET, SOCK_DGRAM}, {AF_INET6, SOCK_DGRAM}, {AF_INET, SOCK_STREAM}, {AF_INET6, SOCK_STREAM}};

std::string Loopback(int family) { return family == AF_INET ? "127.0.0.1" : "::1"; }

int IntOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

// A port of 1024 up that is free on loopback for `request` just now.
int FreePort(const Request& request) {
  const int fd = socket(request.family, request.type | SOCK_CLOEXEC, 0);
  sockaddr_storage any = SocketAddress(request.family, Loopback(request.family), 0);
  bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  close(fd);
  return ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port);
}

// The fake helper under the name that sets what it answers.
std::string FakeHelper(const std::string& mode) {
  const std::string folder = testing::TempDir() + "fake-bind-helper-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + mode;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::filesystem::create_symlink(FAKE_BIND_HELPER_BUILT, path);
  return path;
}

// Asks the fake helper of `mode` for a port free just now. The fake binds it,
// or the next one, a moment later: a port another program holds by then, or
// held already, is answered EADDRINUSE, and another port is tried.
TBindHelperAnswer AskFakeForAFreePort(const std::string& mode, const Request& request,
                                      const std::string& address) {
  TBindHelperAnswer answer;
  for (int attempt = 0; attempt < 5; ++attempt) {
    answer =
        AskBindHelper(FakeHelper(mode), SocketAddress(request.family, address, FreePort(request)),
                      request.type, kFallback);
    if (answer.error != EADDRINUSE) break;
  }
  return answer;
}

TEST(BindHelperClientTest, OnlyASocketOfTheFamilyTypeAndPortAskedForIsTaken) {
  struct Case {
    std::string mode;
    bool taken;
  };
  const Case cases[] = {
      {"right", true},       {"wrong-family", false}, {"wrong-type", false},
      {"wrong-port", false}, {"dual-stack", false},
  };
  for (const Request& request : kRequests) {
    for (const Case& c : cases) {
      if (c.mode == "dual-stack" && request.family == AF_INET) continue;
      SCOPED_TRACE(request.Name() + " " + c.mode);
      // An IPv6 socket bound to one address takes IPv6 alone anyway.
      const std::string address = c.mode == "dual-stack" ? "::" : Loopback(request.family);
      const TBindHelperAnswer answer = AskFakeForAFreePort(c.mode, request, address);
      if (!c.taken) {
        EXPECT_EQ(answer.socket, -1);
        EXPECT_EQ(answer.error, kFallback);
        continue;
      }
      ASSERT_GE(answer.socket, 0) << answer.error;
      EXPECT_EQ(IntOption(answer.socket, SOL_SOCKET, SO_DOMAIN), request.family);
      EXPECT_EQ(IntOption(answer.socket, SOL_SOCKET, SO_TYPE), request.type);
      close(answer.socket);
    }
  }
}

// What the helper cannot be asked for is not asked: the built helper would
// answer EINVAL or EADDRNOTAVAIL.
TEST(BindHelperClientTest, WhatTheHelperCannotBeAskedForGivesTheFallBackError) {
  const sockaddr_storage v4 = SocketAddress(AF_INET, "127.0.0.1", 514);
  const int types[] = {SOCK_RAW, SOCK_SEQPACKET, SOCK_RDM, 0};
  for (int type : types) {
    SCOPED_TRACE(type);
    const TBindHelperAnswer answer = AskBindHelper(BuiltBindHelper(), v4, type, kFallback);
    EXPECT_EQ(answer.socket, -1);
    EXPECT_EQ(answer.error, kFallback);
  }
  sockaddr_storage unix{};
  unix.ss_family = AF_UNIX;
  EXPECT_EQ(AskBindHelper(BuiltBindHelper(), unix, SOCK_DGRAM, kFallback).error, kFallback);
  sockaddr_storage scoped = SocketAddress(AF_INET6, "fe80::1", 514);
  reinterpret_cast<sockaddr_in6&>(scoped).sin6_scope_id = 1;
  EXPECT_EQ(AskBindHelper(BuiltBindHelper(), scoped, SOCK_STREAM, kFallback).error, kFallback);
  EXPECT_EQ(
      AskBindHelper(BuiltBindHelper(), in_addr{htonl(INADDR_LOOPBACK)}, 70000, kFallback).error,
      kFallback);
}

// The built helper's own refusals come back as its error numbers.
TEST(BindHelperClientTest, TheHelpersRefusalsComeBackAsItsErrors) {
  for (const Request& request : kRequests) {
    SCOPED_TRACE(request.Name());
    const std::string any = request.family == AF_INET ? "0.0.0.0" : "::";
    const std::string foreign = request.family == AF_INET ? "192.0.2.1" : "2001:db8::1";
    const TBindHelperAnswer port = AskBindHelper(
        BuiltBindHelper(), SocketAddress(request.family, any, 80), request.type, kFallback);
    EXPECT_EQ(port.socket, -1);
    EXPECT_EQ(port.error, EACCES);
    const TBindHelperAnswer address = AskBindHelper(
        BuiltBindHelper(), SocketAddress(request.family, foreign, 514), request.type, kFallback);
    EXPECT_EQ(address.socket, -1);
    EXPECT_EQ(address.error, EADDRNOTAVAIL);
  }
}

// Port 514 on loopback from the built helper: a socket where it may bind
// (root), otherwise bind's own error, for each transport and family.
TEST(BindHelperClientTest, Port514ComesBackForEachTransportAndFamily) {
  std::string taken;
  for (const Request& request : kRequests) {
    SCOPED_TRACE(request.Name());
    const std::string address = Loopback(request.family);
    const int own = OwnBindError(request.family, request.type, address, 514);
    if (own == EADDRINUSE) {  // another program holds the port there
      taken += request.Name() + " ";
      continue;
    }
    const TBindHelperAnswer answer = AskBindHelper(
        BuiltBindHelper(), SocketAddress(request.family, address, 514), request.type, kFallback);
    if (own != 0) {
      EXPECT_EQ(answer.error, own);
      EXPECT_EQ(answer.socket, -1);
      continue;
    }
    ASSERT_GE(answer.socket, 0) << std::strerror(answer.error);
    EXPECT_EQ(IntOption(answer.socket, SOL_SOCKET, SO_DOMAIN), request.family);
    EXPECT_EQ(IntOption(answer.socket, SOL_SOCKET, SO_TYPE), request.type);
    // The caller's own listen on the stream socket only sets its backlog.
    if (request.type == SOCK_STREAM) {
      EXPECT_EQ(listen(answer.socket, 128), 0);
    }
    close(answer.socket);
  }
  if (!taken.empty()) SKIP_FOR_TAKEN_PORT("port 514 is taken by another program for " + taken);
}

}  // namespace
