#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Sends `bytes` to 127.0.0.1:port over a new TCP connection, in pieces cut
// at the positions `cuts` (ascending), each piece sent on its own a moment
// after the one before, so that the receiver may read it on its own; then
// closes the connection. False when the connection or a send failed.
bool SendTcpInPieces(int port, const std::string& bytes, const std::vector<std::size_t>& cuts);
