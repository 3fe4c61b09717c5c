#pragma once

#include <cstdint>

// Heap allocations through the global operator new so far, counted by the
// replacement operators that linking AllocationCounter.cpp puts into a binary.
std::uint64_t AllocationCount();
