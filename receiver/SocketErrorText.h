#pragma once

#include <string>

// The English text for a system error number of a socket call, as the user sees
// it after "Socket Error # <number>"; empty for a number without a text of its own.
// Safe from any thread.
const std::string& SocketErrorText(int errorCode);
