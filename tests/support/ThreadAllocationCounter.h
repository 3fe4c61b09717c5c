#pragma once

#include <cstdint>

// Heap allocations through the global operator new on the threads that
// asked for it, as the replacement operators of ThreadAllocationCounter.cpp
// count (and fail) them in the binary that links it. One replacement for
// every allocation test: a binary of its own, since the sanitizers bring
// their own operator new.

// From now on, allocations on the calling thread are counted.
void CountAllocationsOnThisThread();
std::uint64_t CountedAllocations();
// The heap bytes that the calling thread's counted allocations hold now, as
// malloc sizes them, less those that it freed since counting began.
std::int64_t CountedLiveBytes();

// The calling thread's allocation after the next `allowed` ones throws
// std::bad_alloc, once; the ones after it succeed again.
void FailAllocationOnThisThreadAfter(std::uint64_t allowed);
// Cancels a failure asked for and not yet made.
void StopFailingAllocations();
