#include "DescriptorLimit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

// Descriptors kept for everything else: files, the window system, threads.
constexpr rlim_t kReserve = 1024;
// Where /proc is missing, descriptors are looked for up to this number only.
constexpr std::size_t kMostProbed = 65536;

// The descriptors open now, as /proc lists them (less the listing's own);
// without /proc, found one by one.
std::size_t OpenDescriptors(std::size_t limit) noexcept {
  if (DIR* listing = ::opendir("/proc/self/fd")) {
    std::size_t entries = 0;
    while (const dirent* entry = ::readdir(listing)) {
      if (entry->d_name[0] != '.') ++entries;
    }
    ::closedir(listing);
    return entries > 0 ? entries - 1 : 0;
  }
  std::size_t open = 0;
  for (std::size_t fd = 0; fd < std::min(limit, kMostProbed); ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
  }
  return open;
}

}  // namespace

void RaiseDescriptorLimitFor(std::size_t needed) noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min(static_cast<rlim_t>(needed) + kReserve, limit.rlim_max);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t DescriptorLimit() noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return static_cast<std::size_t>(-1);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t ConnectionsWithinDescriptorLimit(std::size_t wanted) noexcept {
  const std::size_t limit = DescriptorLimit();
  const std::size_t taken = OpenDescriptors(limit) + kDescriptorsKeptFree;
  return limit > taken ? std::min(wanted, limit - taken) : 0;
}
