// The bind helper for UDP and TCP over IPv4 and IPv6: what it refuses, and
// what the sockets it hands over can and cannot do.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sysexits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "HelperProcess.h"
#include "TakenPort.h"

namespace {

// The addresses of this machine's interfaces of `family`, loopback left out;
// with `linkLocal` only the IPv6 link-local ones, otherwise all others.
std::vector<std::string> InterfaceAddresses(int family, bool linkLocal) {
  std::vector<std::string> found;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return found;
  for (const ifaddrs* item = interfaces; item != nullptr; item = item->ifa_next) {
    if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != family) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
      if (ntohl(v4->sin_addr.s_addr) >> 24 == 127 || linkLocal) continue;
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(item->ifa_addr);
      if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) continue;
      if (static_cast<bool>(IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) != linkLocal) continue;
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    found.push_back(text);
  }
  freeifaddrs(interfaces);
  return found;
}

TEST(BindHelperTransportTest, MalformedRequestsOfTheNewFormAreRefusedAsInvalid) {
  const std::string cases[] = {
      // words and spaces
      "bind udp",
      "bind udp ",
      "bind udp ::1",
      "bind udp ::1 ",
      "bind udp ::1 514 ",
      "bind udp ::1 514 514",
      "bind udp  ::1 514",
      "bind  udp ::1 514",
      "bind tcp ::1 514\n",
      "bind tcp\t::1 514",
      std::string("bind tcp ::1\0 514", 17),
      std::string("bind tcp ::1 514\0", 17),
      std::string("bind tcp\0 ::1 514", 17),
      "bind udp tcp ::1 514",
      // transports and socket types: UDP and TCP alone, in lower case
      "bind UDP ::1 514",
      "bind Tcp 127.0.0.1 514",
      "bind raw 127.0.0.1 514",
      "bind ip 127.0.0.1 514",
      "bind icmp 127.0.0.1 514",
      "bind sctp 127.0.0.1 514",
      "bind dccp 127.0.0.1 514",
      "bind udplite 127.0.0.1 514",
      "bind mptcp 127.0.0.1 514",
      "bind stream 127.0.0.1 514",
      "bind dgram 127.0.0.1 514",
      "bind seqpacket 127.0.0.1 514",
      "bind packet 127.0.0.1 514",
      "bind udp6 ::1 514",
      "bind tcp4 127.0.0.1 514",
      "bind 1 127.0.0.1 514",
      "bind 6 127.0.0.1 514",
      // ports
      "bind tcp ::1 0514",
      "bind tcp ::1 +514",
      "bind tcp ::1 -514",
      "bind tcp ::1 514x",
      "bind tcp ::1 0x202",
      "bind udp ::1 99999",
      "bind udp ::1 4295033346",  // 514 modulo 2^32
      // IPv6 spelt otherwise than inet_ntop does: one text per address
      "bind udp 0:0:0:0:0:0:0:1 514",
      "bind udp 0::1 514",
      "bind udp ::0001 514",
      "bind tcp ::0 514",
      "bind tcp 0:0:0:0:0:0:0:0 514",
      "bind tcp FD00::2 514",
      "bind tcp 2001:DB8::1 514",
      "bind tcp 2001:db8:0:0:0:0:0:1 514",
      "bind tcp ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255 514",
      // IPv4 in disguise: mapped and compatible addresses
      "bind udp ::ffff:127.0.0.1 514",
      "bind tcp ::ffff:7f00:1 514",
      "bind tcp ::ffff:0.0.0.0 514",
      "bind udp ::ffff:192.0.2.1 514",
      "bind tcp ::127.0.0.1 514",
      "bind tcp ::7f00:1 514",
      "bind udp ::2 514",
      // scope ids, brackets, ports and prefixes inside the address
      "bind udp ::1%1 514",
      "bind udp ::1%lo 514",
      "bind udp fe80::1%lo 514",
      "bind udp fe80::1%eth0 514",
      "bind tcp [::1] 514",
      "bind tcp [::1]:514",
      "bind tcp ::1:514",
      "bind tcp 127.0.0.1:514",
      "bind tcp ::1/128 514",
      "bind tcp 127.0.0.1/8 514",
      // not addresses at all
      "bind udp 1:2:3:4:5:6:7:8:9 514",
      "bind udp ::1::2 514",
      "bind udp 1.2.3 514",
      "bind udp 127.1 514",
      "bind udp 0x7f.0.0.1 514",
      "bind udp 127.000.0.1 514",
      "bind udp 256.0.0.1 514",
      "bind udp localhost 514",
      "bind tcp ip6-localhost 514",
      "bind tcp * 514",
      "bind tcp any 514",
      // the older form stays UDP over IPv4
      "bind :: 514",
      "bind fd00::2 514",
      "bind ::ffff:127.0.0.1 514",
  };
  for (const std::string& request : cases) {
    SCOPED_TRACE(request);
    ExpectRefusal(Exchange(request), EINVAL, EX_USAGE);
  }
}

TEST(BindHelperTransportTest, EveryPortButTheSyslogPortIsRefusedForEachTransportAndFamily) {
  for (const char* prefix : {"bind udp 0.0.0.0 ", "bind tcp 0.0.0.0 ", "bind udp :: ",
                             "bind tcp :: ", "bind tcp 127.0.0.1 ", "bind udp ::1 "}) {
    for (const char* port : {"0", "22", "53", "80", "513", "515", "1023", "65535"}) {
      SCOPED_TRACE(std::string(prefix) + port);
      ExpectRefusal(Exchange(std::string(prefix) + port), EACCES, EX_NOPERM);
    }
  }
}

TEST(BindHelperTransportTest, AnAddressThatIsNotLocalIsRefusedAsUnavailable) {
  std::vector<std::string> addresses = {
      "192.0.2.1",                                // documentation
      "255.255.255.255",                          // broadcast
      "224.0.0.1",                                // multicast
      "2001:db8::1",                              // documentation
      "64:ff9b::7f00:1",                          // 127.0.0.1 behind a NAT64 prefix
      "100::1",                                   // discard prefix
      "ff02::1",                                  // multicast
      "fe80::1",                                  // link-local, not on this machine
      "fec0::1",                                  // site-local, long deprecated
      "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",  // the longest request there is
  };
  // A link-local address of this machine cannot be bound without its
  // interface, which a request does not name.
  for (const std::string& address : InterfaceAddresses(AF_INET6, true)) {
    addresses.push_back(address);
  }
  for (const std::string& address : addresses) {
    for (const char* transport : {"udp", "tcp"}) {
      const std::string request = std::string("bind ") + transport + ' ' + address + " 514";
      SCOPED_TRACE(request);
      ExpectRefusal(Exchange(request), EADDRNOTAVAIL, EX_NOPERM);
    }
  }
}

TEST(BindHelperTransportTest, ARequestOfTheNewFormCutAtTheLimitGetsNoAnswer) {
  EXPECT_EQ(Exchange("bind tcp ::1 514" + std::string(100, ' ')).exitCode, EX_IOERR);
  EXPECT_EQ(Exchange("bind tcp " + std::string(100, '1') + " 514").exitCode, EX_IOERR);
}

int IntOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

std::string LocalAddress(int fd, int* port) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  char text[INET6_ADDRSTRLEN] = {};
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  if (local.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(local);
    *port = ntohs(v4.sin_port);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  } else if (local.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(local);
    *port = ntohs(v6.sin6_port);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
  }
  return text;
}

socklen_t LengthOf(int family) {
  return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

std::string Loopback(int family) { return family == AF_INET ? "127.0.0.1" : "::1"; }

// A UDP socket handed over sends nothing: not to an address, and not after a
// connect.
void ExpectCannotSend(int fd, int family) {
  const sockaddr_storage to = SocketAddress(family, Loopback(family), 9);
  const auto* address = reinterpret_cast<const sockaddr*>(&to);
  EXPECT_EQ(sendto(fd, "x", 1, MSG_NOSIGNAL, address, LengthOf(family)), -1);
  EXPECT_EQ(errno, EPIPE);
  ASSERT_EQ(connect(fd, address, LengthOf(family)), 0);
  EXPECT_EQ(send(fd, "x", 1, MSG_NOSIGNAL), -1);
  EXPECT_EQ(errno, EPIPE);
}

// A listening socket on loopback of `family`, and its address.
int ListeningTarget(int family, sockaddr_storage& address, socklen_t& length) {
  const int target = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_storage any = SocketAddress(family, Loopback(family), 0);
  bind(target, reinterpret_cast<const sockaddr*>(&any), LengthOf(family));
  listen(target, 8);
  length = sizeof address;
  getsockname(target, reinterpret_cast<sockaddr*>(&address), &length);
  return target;
}

// A TCP socket handed over never connects out from the port, which other
// hosts may trust as a privileged one: neither as it comes nor after a
// disconnect, which a bound socket that merely had its sending side shut
// down would survive. It takes connections.
void ExpectListensAndCannotConnect(int fd, int family) {
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_ACCEPTCONN), 1);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_REUSEADDR), 1);
  sockaddr_storage targetAddress{};
  socklen_t length = 0;
  const int target = ListeningTarget(family, targetAddress, length);
  const auto* address = reinterpret_cast<const sockaddr*>(&targetAddress);
  EXPECT_NE(connect(fd, address, length), 0) << "connected as handed over";

  const int client = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_storage to = SocketAddress(family, Loopback(family), 514);
  if (connect(client, reinterpret_cast<const sockaddr*>(&to), LengthOf(family)) == 0) {
    const int accepted = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(accepted, 0);
    EXPECT_EQ(send(client, "<13>x", 5, MSG_NOSIGNAL), 5);
    char received[8] = {};
    EXPECT_EQ(recv(accepted, received, sizeof received, 0), 5);
    // The client closes first, so that its port, not 514, lingers in TIME_WAIT.
    close(client);
    char end = 0;
    EXPECT_EQ(recv(accepted, &end, 1, 0), 0);
    close(accepted);
  } else {
    ADD_FAILURE() << "no connection taken: " << std::strerror(errno);
    close(client);
  }

  sockaddr unspecified{};
  unspecified.sa_family = AF_UNSPEC;
  connect(fd, &unspecified, sizeof unspecified);
  EXPECT_NE(connect(fd, address, length), 0) << "connected after a disconnect";
  pollfd incoming{target, POLLIN, 0};
  EXPECT_EQ(poll(&incoming, 1, 200), 0) << "the target was reached from port 514";
  close(target);
}

// Each transport and family on loopback and on an address of an interface:
// handed over where the helper may bind (root, or the installed file
// capability), otherwise answered with bind's own error.
TEST(BindHelperTransportTest, EachTransportAndFamilyIsHandedOverOrAnsweredWithTheBindError) {
  struct Case {
    int family;
    std::string address;
  };
  std::vector<Case> cases = {{AF_INET, "127.0.0.1"}, {AF_INET6, "::1"}};
  for (int family : {AF_INET, AF_INET6}) {
    const std::vector<std::string> found = InterfaceAddresses(family, false);
    if (!found.empty()) cases.push_back({family, found.front()});
  }
  std::string taken;
  for (const Case& c : cases) {
    for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
      const std::string request =
          std::string("bind ") + (type == SOCK_DGRAM ? "udp" : "tcp") + ' ' + c.address + " 514";
      SCOPED_TRACE(request);
      const int own = OwnBindError(c.family, type, c.address, 514);
      if (own == EADDRINUSE) {  // another program holds the port there
        taken += request + "; ";
        continue;
      }
      const HelperRun run = Exchange(request);
      if (own != 0) {
        ExpectRefusal(run, own, EX_OSERR);
        continue;
      }
      ASSERT_TRUE(run.answered);
      ASSERT_EQ(run.error, 0) << std::strerror(run.error);
      ASSERT_GE(run.socket, 0);
      EXPECT_EQ(run.exitCode, EX_OK);
      EXPECT_EQ(run.capabilities, kNoCapabilities);
      EXPECT_EQ(IntOption(run.socket, SOL_SOCKET, SO_DOMAIN), c.family);
      EXPECT_EQ(IntOption(run.socket, SOL_SOCKET, SO_TYPE), type);
      EXPECT_EQ(IntOption(run.socket, SOL_SOCKET, SO_PROTOCOL),
                type == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP);
      if (c.family == AF_INET6) {
        EXPECT_EQ(IntOption(run.socket, IPPROTO_IPV6, IPV6_V6ONLY), 1);
      }
      int port = 0;
      EXPECT_EQ(LocalAddress(run.socket, &port), c.address);
      EXPECT_EQ(port, 514);
      EXPECT_NE(fcntl(run.socket, F_GETFD) & FD_CLOEXEC, 0);
      if (c.address == Loopback(c.family)) {
        if (type == SOCK_DGRAM) ExpectCannotSend(run.socket, c.family);
        if (type == SOCK_STREAM) ExpectListensAndCannotConnect(run.socket, c.family);
      }
      close(run.socket);
    }
  }
  if (!taken.empty()) SKIP_FOR_TAKEN_PORT("port 514 is taken by another program for " + taken);
}

// The older request is still UDP over IPv4, handed over as before.
TEST(BindHelperTransportTest, TheOlderRequestStillGivesAnIPv4UdpSocket) {
  const int own = OwnBindError(514);
  if (own == EADDRINUSE) {
    SKIP_FOR_TAKEN_PORT("UDP port 514 on 127.0.0.1 is taken by another program");
  }
  const HelperRun run = Exchange("bind 127.0.0.1 514");
  if (own != 0) {
    ExpectRefusal(run, own, EX_OSERR);
    return;
  }
  ASSERT_GE(run.socket, 0);
  EXPECT_EQ(IntOption(run.socket, SOL_SOCKET, SO_DOMAIN), AF_INET);
  EXPECT_EQ(IntOption(run.socket, SOL_SOCKET, SO_TYPE), SOCK_DGRAM);
  EXPECT_EQ(IntOption(run.socket, SOL_SOCKET, SO_REUSEADDR), 0);
  close(run.socket);
}

}  // namespace
