// Integer arithmetic that clamps instead of overflowing. Coordinates read
// from files may hold any 64-bit value; sums and offsets of such values must
// stay defined, and a clamped result is as far outside every real grid as the
// true one would be.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vessamire::saturating {

constexpr int64_t add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

constexpr int64_t subtract(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// |a − b|, clamped to the int64 maximum: the difference of two coordinates
// read from a file may need the whole unsigned range.
constexpr int64_t distance(int64_t a, int64_t b) {
  const uint64_t magnitude = a >= b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                    : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
  constexpr auto largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(magnitude > largest ? largest : magnitude);
}

// ⌊x⌋ as an integer, clamped to the int64 range; NaN gives 0.
inline int64_t floorToInt64(double x) {
  if (std::isnan(x)) return 0;
  const double floored = std::floor(x);
  // 2^63 is exactly representable; everything below it converts exactly.
  if (floored >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (floored < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(floored);
}

// x clamped to [0, 1]; NaN gives 0.
constexpr double unitLimited(double x) {
  if (!(x > 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace vessamire::saturating
