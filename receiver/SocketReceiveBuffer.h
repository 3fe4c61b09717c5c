#pragma once

#include <cstdint>
#include <optional>

// What every binding asks of the system for its socket's receive buffer. The
// system's default (about 208 KiB on Linux) holds about 1 ms of a heavy syslog
// stream, so a burst or a moment without the listener lost datagrams.
constexpr int kSocketReceiveBufferBytes = 8 * 1024 * 1024;

// Asks for `bytes` of receive buffer on `socket`: beyond the system's limit
// where the process may, else up to that limit. A smaller grant is taken as it
// comes; nothing is raised. Call before bind, so no datagram meets the small
// buffer.
void RequestSocketReceiveBuffer(int socket, int bytes = kSocketReceiveBufferBytes) noexcept;

// The receive buffer that the system granted `socket`, in bytes as the system
// counts them (Linux doubles the figure asked for, to cover its bookkeeping);
// 0 when it cannot be read.
int GrantedSocketReceiveBuffer(int socket) noexcept;

// The count of datagrams that the system dropped at `socket` since it was made
// (Linux: SO_MEMINFO, SK_MEMINFO_DROPS), 32 bits wide and wrapping; mostly for
// a full receive buffer, but other drops count too. Nothing when it cannot be
// read.
std::optional<std::uint32_t> SocketDropCount(int socket) noexcept;
