#include "LocalClock.h"

#include <ctime>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Local date and time of the start of `second`, asked of the time-zone database.
TDateTime LocalStartOfSecond(std::time_t second) {
  std::tm local{};
  localtime_r(&second, &local);
  TDateTime date = 0;
  TDateTime time = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // A leap second (tm_sec 60) counts as the last second of its minute.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0, time);
  return date + time;
}

class RealClock : public Clock {
 public:
  TDateTime Now() const override { return ::Now(); }
};

}  // namespace

TDateTime Now() {
  thread_local std::time_t cachedSecond = -1;
  thread_local TDateTime cachedStart = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != cachedSecond) {
    cachedStart = LocalStartOfSecond(now.tv_sec);
    cachedSecond = now.tv_sec;
  }
  const double millis = static_cast<double>(now.tv_nsec / 1000000);
  return cachedStart + millis / 1000.0 / kSecondsPerDay;
}

const Clock& SystemClock() {
  static const RealClock clock;
  return clock;
}
