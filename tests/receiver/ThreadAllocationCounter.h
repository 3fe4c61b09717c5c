#pragma once

#include <cstdint>

// Heap allocations through the global operator new on the threads that
// asked for counting, as the replacement operators of
// ThreadAllocationCounter.cpp count them in the binary that links it.

// From now on, allocations on the calling thread are counted.
void CountAllocationsOnThisThread();
std::uint64_t CountedAllocations();
