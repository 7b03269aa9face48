/*
 * Evaluates a damped oscillator in closed form, with separate formulas below and at critical
 * damping, and solves its decay envelope for the settling time.
 */
#include "Scene/SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessamire {

namespace {

double angularFrequency(double response) { return 2 * std::numbers::pi / response; }

}  // namespace

SpringCurve::SpringCurve(double response, double dampingFraction)
    // `!(x >= bound)` sends NaN to the bound as well.
    : response(!(response >= shortestResponse) ? shortestResponse : response),
      dampingFraction(!(dampingFraction >= lightestDamping) ? lightestDamping : std::min(dampingFraction, 1.0)) {}

double SpringCurve::value(double time) const {
  if (!(time > 0)) return 0;
  const double omega = angularFrequency(response);
  if (!(omega > 0)) return 0;   // an endless response never starts
  // Must come before the formulas, because the cosine of infinity is NaN.
  if (std::isinf(time)) return 1;  // the spring has come to rest
  const double zeta = dampingFraction;
  const double envelope = std::exp(-zeta * omega * time);
  if (zeta < 1) {
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - envelope * (std::cos(damped * time) + (zeta * omega / damped) * std::sin(damped * time));
  }
  return 1 - (1 + omega * time) * envelope;
}

double SpringCurve::settlingDuration(double tolerance) const {
  // The cap keeps the square root above zero at critical damping. It affects the amplitude only;
  // the decay rate below uses the uncapped fraction.
  const double zeta = std::min(dampingFraction, 0.999);
  const double epsilon = !(tolerance >= 1e-9) ? 1e-9 : tolerance;
  const double omega = angularFrequency(response);
  // Solves amplitude * exp(-dampingFraction * omega * t) = epsilon for t.
  return std::log((1 / std::sqrt(1 - zeta * zeta)) / epsilon) / (dampingFraction * omega);
}

}  // namespace vessamire
