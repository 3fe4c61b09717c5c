#include "ThreadAllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// A file of its own, so the compiler never sees a replaced operator inlined
// next to its counterpart.
namespace {

thread_local bool counting = false;
// Allocations still allowed before the one that fails; negative: none fails.
thread_local std::int64_t failAfter = -1;
std::atomic<std::uint64_t> allocations{0};
thread_local std::int64_t liveBytes = 0;

std::int64_t UsableBytes(void* p) { return static_cast<std::int64_t>(malloc_usable_size(p)); }

void Free(void* p) noexcept {
  if (counting && p != nullptr) liveBytes -= UsableBytes(p);
  std::free(p);
}

}  // namespace

void CountAllocationsOnThisThread() { counting = true; }

std::uint64_t CountedAllocations() { return allocations.load(std::memory_order_relaxed); }

std::int64_t CountedLiveBytes() { return liveBytes; }

void FailAllocationOnThisThreadAfter(std::uint64_t allowed) {
  failAfter = static_cast<std::int64_t>(allowed);
}

void StopFailingAllocations() { failAfter = -1; }

void* operator new(std::size_t size) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  if (failAfter == 0) {
    failAfter = -1;
    throw std::bad_alloc();
  }
  if (failAfter > 0) --failAfter;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    if (counting) liveBytes += UsableBytes(p);
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
