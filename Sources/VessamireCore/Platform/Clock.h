// The clocks the listeners read themselves: the wall clock as a point in
// time, the real-time clock in whole seconds, and the monotonic uptime.
// Everything else takes the time as a parameter.
#pragma once

#include <cstdint>

#include "Foundation/Time.h"

namespace vessamire::platform {

// The wall clock (CLOCK_REALTIME) as seconds since 2001.
Time wallClockNow();
// The wall clock's whole seconds since 1970.
std::int64_t realTimeSeconds();
// Seconds since an arbitrary fixed start that never steps (CLOCK_MONOTONIC).
double monotonicUptime();

}  // namespace vessamire::platform
