#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

// Descriptors kept for everything else: files, the window system, threads.
constexpr rlim_t kReserve = 1024;

}  // namespace

void RaiseDescriptorLimitFor(std::size_t needed) noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min(static_cast<rlim_t>(needed) + kReserve, limit.rlim_max);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}
