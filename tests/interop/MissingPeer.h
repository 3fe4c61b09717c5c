#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Whether a missing sender or daemon fails its test instead of skipping it:
// a CI run without the real peers must not pass (scripts/test.sh sets it).
inline bool InteropPeersRequired() {
  const char* required = std::getenv("SYSLOG_INTEROP_REQUIRED");
  return required != nullptr && std::strcmp(required, "1") == 0;
}

// Skips the test, saying why, or fails it where the peers are required.
#define SKIP_FOR_MISSING_PEER(reason)                                                  \
  do {                                                                                 \
    if (InteropPeersRequired())                                                        \
      GTEST_FAIL() << (reason) << " (SYSLOG_INTEROP_REQUIRED=1: the peer must exist)"; \
    GTEST_SKIP() << (reason);                                                          \
  } while (false)
