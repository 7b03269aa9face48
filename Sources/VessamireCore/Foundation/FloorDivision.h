// Division rounded toward negative infinity, for instants before 1970 and
// counters a file may have made negative: -1 second is day -1, not day 0.
//
//   const int64_t days = floorDivide(seconds, 86400);
//   const int64_t secondOfDay = seconds - days * 86400;  // always 0 to 86399
#pragma once

#include <cstdint>

namespace vessamire {

// `divisor` must be positive.
constexpr int64_t floorDivide(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return value % divisor != 0 && value < 0 ? quotient - 1 : quotient;
}

}  // namespace vessamire
