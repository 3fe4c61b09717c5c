#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

// What the bind helper gave: a socket bound to the port asked for, or the
// error number that bind would have given (socket -1).
struct TBindHelperAnswer {
  int socket = -1;
  int error = 0;
};

// The helper that the package installs, with the capability to bind UDP and
// TCP port 514 only; empty-path and build-tree runs find no helper there.
const char* InstalledBindHelperPath();

// True when `path` names a file this process may execute.
bool BindHelperPresent(const std::string& path);

// The name of the group whose members may run the helper at `path`, when the
// helper is there and its group may run it but this process may not; empty
// otherwise. Joining that group is what lets this user bind port 514.
std::string BindHelperGroupToJoin(const std::string& path);

// Starts the helper at `path`, asks it for a socket of `type` (SOCK_DGRAM or
// SOCK_STREAM) bound to `address` (AF_INET or AF_INET6, port inside) and
// waits for its answer and its end, at most a few seconds. The socket comes
// back close-on-exec and is checked to be of that family, type and port, an
// IPv6 one for IPv6 alone (IPV6_V6ONLY). A stream socket comes back bound and
// already listening, so that it can never connect out from the port; the
// caller's own listen then only sets its backlog. A helper that fails, hangs
// or answers nonsense, and an address or type the helper cannot be asked for,
// count as `fallbackError`, the error the caller's own bind met. Thread-safe;
// may run in a process with other threads.
TBindHelperAnswer AskBindHelper(const std::string& path, const sockaddr_storage& address, int type,
                                int fallbackError);

// The same for a UDP socket bound to `port` on the IPv4 `address`.
TBindHelperAnswer AskBindHelper(const std::string& path, const in_addr& address, int port,
                                int fallbackError);
