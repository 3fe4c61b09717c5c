#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Whether the run owns its machine (CI=true, as .ci/run sets it): then no
// other program holds a fixed port, and the ctest resource lock keeps every
// other test of ours off it, so a port found taken is a fault.
inline bool RunOwnsTheMachine() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Skips the test, saying which fixed port another program holds, or fails it
// where the run owns the machine.
#define SKIP_FOR_TAKEN_PORT(reason)                                                     \
  do {                                                                                  \
    if (RunOwnsTheMachine())                                                            \
      GTEST_FAIL() << (reason) << " (CI=true: no other program may hold a fixed port)"; \
    GTEST_SKIP() << (reason);                                                           \
  } while (false)
