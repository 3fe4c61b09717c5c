/*
 * Connects to the loopback address and sends the bytes piece by piece with a pause of 1 ms after
 * each, stopping at the first failure. Empty input only connects and closes.
 */
#include "TcpPieces.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>

namespace {

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send() may take only part of the bytes, so the loop goes on with the rest.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

bool SendTcpInPieces(int port, const std::string& bytes, const std::vector<std::size_t>& cuts) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Each piece leaves at once instead of waiting for the next.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const std::string_view all = bytes;
  std::size_t from = 0;
  for (std::size_t i = 0; sent && from < all.size(); ++i) {
    // Clamping keeps the pieces in order and within the text: 5 bytes with cuts 3, 3, 99 go out as
    // 0-3, an empty piece that sends nothing, and 3-5. After the last cut the rest goes as one
    // piece.
    const std::size_t to = i < cuts.size() ? std::clamp(cuts[i], from, all.size()) : all.size();
    sent = SendAll(fd, all.substr(from, to - from));
    from = to;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  return sent;
}
