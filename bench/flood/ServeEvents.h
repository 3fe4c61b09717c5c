#pragma once

#include <chrono>
#include <functional>

// Serves the main thread's events, as its event loop does, until `done`
// returns true (true) or `timeout` has passed (false).
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
