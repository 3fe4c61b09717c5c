// The bind helper as a process: what it refuses, and what it hands over.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sysexits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "HelperProcess.h"
#include "TakenPort.h"

namespace {

// Runs the built helper as a process of its own and judges it by its answer and its exit code.
// Where a plain request is enough, Exchange does the whole run and ExpectRefusal compares the
// error number and exit code; tests of the channel itself make their own socket pair, give one end
// to StartHelper and wait with HelperExitCode. The tests that need port 514 first try to bind it
// themselves with OwnBindError, because the right outcome depends on the rights of the user and on
// whether the port is free.
TEST(BindHelperTest, MalformedRequestsAreRefusedAsInvalid) {
  const std::string cases[] = {
      "bind",
      "bind ",
      "bind 0.0.0.0",
      "bind 0.0.0.0 ",
      "bind 0.0.0.0 514 ",
      "bind 0.0.0.0  514",
      "bind 0.0.0.0 514\n",
      " bind 0.0.0.0 514",
      "BIND 0.0.0.0 514",
      "open 0.0.0.0 514",
      "bind 0.0.0.0 0514",
      "bind 0.0.0.0 +514",
      "bind 0.0.0.0 -514",
      "bind 0.0.0.0 5 14",
      "bind 0.0.0.0 514x",
      "bind 0.0.0.0 99999",
      "bind 0.0.0.0 4295033346",  // 514 modulo 2^32
      "bind 1.2.3 514",
      "bind 256.0.0.1 514",
      "bind 127.000.0.1 514",
      "bind localhost 514",
      "bind ::1 514",
      "bind 127.0.0.1:514",
      std::string("bind 0.0.0.0\0 514", 17),
      std::string("bind 0.0.0.0 514\0", 17),
  };
  for (const std::string& request : cases) {
    SCOPED_TRACE(request);
    ExpectRefusal(Exchange(request), EINVAL, EX_USAGE);
  }
}

TEST(BindHelperTest, EveryPortButTheSyslogPortIsRefusedAsNotPermitted) {
  // All of these are well-formed, hence EACCES and not EINVAL. 513 and 515 are the neighbours of
  // the one port allowed, 0 and 65535 the ends of the range.
  for (const char* port : {"0", "53", "67", "80", "123", "161", "513", "515", "1023", "65535"}) {
    SCOPED_TRACE(port);
    ExpectRefusal(Exchange(std::string("bind 0.0.0.0 ") + port), EACCES, EX_NOPERM);
  }
}

TEST(BindHelperTest, AnAddressThatIsNotLocalIsRefusedAsUnavailable) {
  // Documentation, broadcast and multicast addresses: none is this machine's.
  for (const char* address : {"192.0.2.1", "198.51.100.7", "255.255.255.255", "224.0.0.1"}) {
    SCOPED_TRACE(address);
    ExpectRefusal(Exchange(std::string("bind ") + address + " 514"), EADDRNOTAVAIL, EX_NOPERM);
  }
}

TEST(BindHelperTest, ArgumentsAreRefusedEvenWithAValidRequest) {
  // The request alone would be acceptable, so only the extra argument can cause the refusal.
  ExpectRefusal(Exchange("bind 0.0.0.0 514", {"--port=53"}), EINVAL, EX_USAGE);
}

TEST(BindHelperTest, ARequestCutAtTheLimitOrCarryingDescriptorsGetsNoAnswer) {
  // 16 bytes of valid request and 100 spaces make 116. The exit code is EX_IOERR, not the EX_USAGE
  // of a malformed request: the message counts as not properly received.
  EXPECT_EQ(Exchange("bind 0.0.0.0 514" + std::string(100, ' ')).exitCode, EX_IOERR);

  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const pid_t pid = StartHelper(ends[1]);
  // With this copy closed, the test no longer holds the helper's end open, so ReadAnswer can see
  // the channel end once the helper is gone.
  close(ends[1]);
  const std::string request = "bind 0.0.0.0 514";
  iovec part{const_cast<char*>(request.data()), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  // Any open descriptor would do; the text of the request is valid, so the descriptor sent with it
  // is the only thing to object to.
  const int passed = STDERR_FILENO;
  std::memcpy(CMSG_DATA(header), &passed, sizeof passed);
  ASSERT_EQ(sendmsg(ends[0], &message, MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  EXPECT_EQ(HelperExitCode(pid), EX_IOERR);
  HelperRun run;
  EXPECT_FALSE(ReadAnswer(ends[0], run));
  close(ends[0]);
}

// The channel must be a UNIX sequenced-packet socket; the helper answers
// nothing on anything else.
TEST(BindHelperTest, AChannelThatIsClosedOrOfAnotherKindIsRefused) {
  EXPECT_EQ(HelperExitCode(StartHelper(-1)), EX_IOERR) << "closed";

  const int file = open("/dev/null", O_RDWR | O_CLOEXEC);
  EXPECT_EQ(HelperExitCode(StartHelper(file)), EX_IOERR) << "character device";
  close(file);

  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  EXPECT_EQ(HelperExitCode(StartHelper(pipeEnds[0])), EX_IOERR) << "pipe";
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(HelperExitCode(StartHelper(udp)), EX_IOERR) << "UDP socket";
  close(udp);

  // These have the right address family but the wrong type; a stream, for one, does not keep
  // message boundaries.
  for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends), 0);
    // A valid request is already waiting when the helper starts, so its exit cannot come from
    // having nothing to read.
    send(ends[0], "bind 0.0.0.0 514", 16, MSG_NOSIGNAL);
    EXPECT_EQ(HelperExitCode(StartHelper(ends[1])), EX_IOERR) << "UNIX socket of type " << type;
    close(ends[0]);
    close(ends[1]);
  }
}

TEST(BindHelperTest, ACallerThatGoesAwayEndsTheHelperWithoutASocket) {
  // Gone before asking.
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  pid_t pid = StartHelper(ends[1]);
  close(ends[1]);
  close(ends[0]);
  EXPECT_EQ(HelperExitCode(pid), EX_IOERR);

  // Gone after asking, before the answer: the answer cannot be sent.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  // Port 53 is refused for every user, so the helper has an answer to send whatever its rights.
  ASSERT_EQ(send(ends[0], "bind 0.0.0.0 53", 15, MSG_NOSIGNAL), 15);
  // Closed before the helper starts, so the order is certain: the queued request can still be
  // read, but the answer has no receiver.
  close(ends[0]);
  pid = StartHelper(ends[1]);
  close(ends[1]);
  EXPECT_EQ(HelperExitCode(pid), EX_IOERR);
}

TEST(BindHelperTest, ACallerThatNeverAsksIsNotWaitedForWithoutEnd) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const pid_t pid = StartHelper(ends[1]);
  close(ends[1]);
  // ends[0] stays open until the exit code is in. The helper thus sees neither a request nor the
  // end of the channel and has to give up by itself.
  EXPECT_EQ(HelperExitCode(pid), EX_IOERR);
  close(ends[0]);
}

// While it waits for the request, the helper holds its standard descriptors
// and nothing else, whatever its caller left open.
TEST(BindHelperTest, StrayDescriptorsAreClosedBeforeTheRequestIsRead) {
  int stray[2];
  ASSERT_EQ(pipe(stray), 0);  // inheritable on purpose
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const pid_t pid = StartHelper(ends[1]);
  close(ends[1]);
  const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
  std::set<std::string> open;
  // The helper closes what it inherited some time after its start, so its folder is read again
  // every millisecond, up to 3000 times. The set is emptied each time and holds the last reading
  // only.
  for (int attempt = 0; attempt < 3000; ++attempt) {
    open.clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fdFolder, error)) {
      open.insert(entry.path().filename().string());
    }
    // A folder that could not be read leaves the set empty, which would pass for few descriptors;
    // hence the check of the error first.
    if (!error && open.size() <= 3) break;
    usleep(1000);
  }
  close(stray[0]);
  close(stray[1]);
  // The helper is still waiting for its request; closing the channel ends that wait.
  close(ends[0]);
  EXPECT_EQ(HelperExitCode(pid), EX_IOERR);
  EXPECT_LE(open.size(), 3u);
  // Descriptors keep their numbers when inherited, so the numbers in the test are those to look
  // for in the helper, even after the test has closed its own.
  EXPECT_FALSE(open.count(std::to_string(stray[0])) || open.count(std::to_string(stray[1])));
}

// Port 514 itself: handed over where the helper may bind it (root, or the
// installed file capability), otherwise answered with bind's own error.
TEST(BindHelperTest, ThePortIsHandedOverBoundOrAnsweredWithTheBindError) {
  const int own = OwnBindError(514);
  if (own == EADDRINUSE) {
    SKIP_FOR_TAKEN_PORT("UDP port 514 on 127.0.0.1 is taken by another program");
  }
  const HelperRun run = Exchange("bind 127.0.0.1 514");
  if (own != 0) {
    // EX_OSERR marks a failed bind, as against EX_NOPERM for a port or address turned down.
    ExpectRefusal(run, own, EX_OSERR);
    return;
  }
  ASSERT_TRUE(run.answered);
  ASSERT_EQ(run.error, 0);
  ASSERT_GE(run.socket, 0);
  EXPECT_EQ(run.exitCode, EX_OK);
  // Started by root, it began with every capability; it ends with none.
  EXPECT_EQ(run.capabilities, kNoCapabilities);
  sockaddr_in local{};
  socklen_t length = sizeof local;
  ASSERT_EQ(getsockname(run.socket, reinterpret_cast<sockaddr*>(&local), &length), 0);
  EXPECT_EQ(ntohs(local.sin_port), 514);
  EXPECT_EQ(ntohl(local.sin_addr.s_addr), INADDR_LOOPBACK);
  // Close-on-exec belongs to a descriptor, not to the socket, and does not travel with it; it has
  // to be set anew on the receiving side.
  EXPECT_NE(fcntl(run.socket, F_GETFD) & FD_CLOEXEC, 0);
  close(run.socket);
}

// Whoever gets the syslog port may receive on it, but never send from it:
// not to any address, and not after connecting it to one.
TEST(BindHelperTest, TheSocketHandedOverCannotSend) {
  const int own = OwnBindError(514);
  if (own == EADDRINUSE) {
    SKIP_FOR_TAKEN_PORT("UDP port 514 on 127.0.0.1 is taken by another program");
  }
  if (own != 0) GTEST_SKIP() << "the helper cannot bind UDP port 514 here";
  const HelperRun run = Exchange("bind 127.0.0.1 514");
  ASSERT_GE(run.socket, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto* address = reinterpret_cast<const sockaddr*>(&to);
  // EPIPE is what a socket with its sending side shut down gives; another error would mean that
  // the send failed for some other reason.
  EXPECT_EQ(sendto(run.socket, "x", 1, MSG_NOSIGNAL, address, sizeof to), -1);
  EXPECT_EQ(errno, EPIPE);
  // Connecting a UDP socket only records the peer, so it succeeds; the send after it must still
  // fail.
  ASSERT_EQ(connect(run.socket, address, sizeof to), 0);
  EXPECT_EQ(send(run.socket, "x", 1, MSG_NOSIGNAL), -1);
  EXPECT_EQ(errno, EPIPE);
  close(run.socket);
}

}  // namespace
