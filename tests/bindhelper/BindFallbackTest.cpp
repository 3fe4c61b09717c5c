// A binding whose own bind of a low port is refused asks the bind helper,
// and shows the bind's own error text whenever that does not give a socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "HelperProcess.h"
#include "IdExceptions.h"
#include "IdSocketHandle.h"
#include "TakenPort.h"

namespace {

const std::string kAccessDenied = "Socket Error # 13\r\nAccess denied.";

// Binds 127.0.0.1:port through a binding; "bound" or the error's message.
std::string BindLoopback(const std::string& helper, int port) {
  TIdSocketHandle handle;
  handle.SetBindHelperPath(helper);
  handle.SetIP("127.0.0.1");
  handle.SetPort(port);
  handle.AllocateSocket();
  try {
    handle.Bind();
  } catch (const EIdException& error) {
    return error.Message();
  }
  return "bound";
}

// A copy of the built helper that no one may run, as the installed one is for
// a user outside its group.
std::string NotRunnableHelper() {
  const std::string path =
      testing::TempDir() + "bind-helper-not-runnable-" + std::to_string(getpid());
  std::filesystem::copy_file(BuiltBindHelper(), path,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  return path;
}

TEST(BindFallbackTest, WithoutASocketFromTheHelperTheBindsOwnErrorShows) {
  struct Case {
    std::string helper;
    int port;
  };
  const std::string notRunnable = NotRunnableHelper();
  const Case cases[] = {
      {"/nonexistent/bind-helper", 514},  // a build-tree run: no helper installed
      {"", 514},
      {notRunnable, 514},         // installed, but this user may not run it
      {BuiltBindHelper(), 80},    // refused: not the syslog port
      {BuiltBindHelper(), 1023},  // refused: not the syslog port
      {"/bin/false", 514},        // ends without an answer
      {"/bin/true", 514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helper + " port " + std::to_string(c.port));
    EXPECT_EQ(RunWithoutBindPrivilege([&] { return BindLoopback(c.helper, c.port); }),
              kAccessDenied);
  }
  std::filesystem::remove(notRunnable);
}

// What a hand-over gave, checked inside the unprivileged process.
std::string HandOverPort514() {
  TIdSocketHandle handle;
  handle.SetBindHelperPath(BuiltBindHelper());
  handle.SetIP("127.0.0.1");
  handle.SetPort(514);
  handle.SetRequestedReceiveBufferSize(65536);
  handle.AllocateSocket();
  const int number = handle.Handle();
  try {
    handle.Bind();
  } catch (const EIdException& error) {
    return error.Message();
  }
  TIdSocketHandle plain;
  plain.SetRequestedReceiveBufferSize(65536);
  plain.AllocateSocket();
  if (handle.Handle() != number) return "the socket number changed";
  if (handle.IP() != "127.0.0.1" || handle.Port() != 514) return "bound elsewhere";
  if (handle.ReceiveBufferSize() != plain.ReceiveBufferSize()) return "receive buffer not asked";
  if ((fcntl(handle.Handle(), F_GETFD) & FD_CLOEXEC) == 0) return "not close-on-exec";
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(514);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(plain.Handle(), "<13>probe", 9, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  char received[16] = {};
  if (recv(handle.Handle(), received, sizeof received, 0) != 9) return "nothing received";
  return "bound";
}

TEST(BindFallbackTest, ARefusedBindOfPort514TakesTheHelpersSocket) {
  if (OwnBindError(514) == EADDRINUSE) {
    SKIP_FOR_TAKEN_PORT("UDP port 514 on 127.0.0.1 is taken by another program");
  }
  // Started by root, the helper may bind 514 although the caller may not;
  // started by an ordinary user, the uninstalled helper may not either.
  const std::string expected = geteuid() == 0 ? "bound" : kAccessDenied;
  EXPECT_EQ(RunWithoutBindPrivilege(HandOverPort514), expected);
}

}  // namespace
