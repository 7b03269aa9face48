/*
 * Reads the system clocks afresh on each call, as fractional or whole seconds.
 */
#include "Platform/Clock.h"

#include <time.h>

namespace vessamire::platform {

Time wallClockNow() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return TimeBase::fromUnixSeconds(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
}

std::int64_t realTimeSeconds() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

double monotonicUptime() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Nanoseconds become the fraction: 10 s and 500,000,000 ns give 10.5.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace vessamire::platform
