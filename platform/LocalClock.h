#pragma once

#include "DateTime.h"

// The local wall clock. Thread-safe. The time-zone database is asked at most
// once per second and thread; within that second the cached offset is reused.
TDateTime Now();

// A clock that can be replaced in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime Now() const = 0;
};

// The real local clock.
const Clock& SystemClock();
