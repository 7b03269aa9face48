// The damped spring the room's movements follow: progress from 0 towards 1
// over time, overshooting when under-damped, and the time it takes to settle
// within a tolerance. A value, equal field by field.
//
// `response` is the seconds of one undamped oscillation (at least 0.01);
// `dampingFraction` is 0.01 (bouncy) to 1 (critically damped, no overshoot).
// Out-of-range and NaN settings are brought into those ranges on creation.
//
//   SpringCurve spring(0.35, 0.8);
//   double progress = spring.value(elapsed);          // 0 at 0, → 1
//   double seconds = spring.settlingDuration(0.001);
#pragma once

namespace vessamire {

struct SpringCurve {
  static constexpr double shortestResponse = 0.01;
  static constexpr double lightestDamping = 0.01;

  double response = 1;
  double dampingFraction = 1;

  // Clamps `response` to at least 0.01 and `dampingFraction` into 0.01 … 1
  // (NaN takes the bound it fails).
  SpringCurve(double response, double dampingFraction);

  // Progress at `time` seconds: 0 when the time is not above 0 (NaN
  // included), 1 at infinity, 0 throughout for an infinite response.
  double value(double time) const;
  // Seconds until the spring stays within `tolerance` of 1, by the
  // envelope of its oscillation; a tolerance below 1e-9 (or NaN) counts as
  // 1e-9.
  double settlingDuration(double tolerance) const;

  friend bool operator==(const SpringCurve&, const SpringCurve&) = default;
};

}  // namespace vessamire
