// The offering economy's engine. Here: the fresh offering state of a game
// state, made from its install time.
//
//   OfferingState offerings = OfferingEngine::newState(state.installedAt, 0);
#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/Time.h"
#include "Offerings/OfferingState.h"

namespace vessamire {

struct OfferingEngine {
  // Each time the milestone total reaches the next multiple, one more offering.
  static constexpr int64_t milestonesPerOffering = 10;

  // The seed of a state installed at `installedAt`: its whole milliseconds
  // since 1970, truncated toward zero, as a 64-bit two's-complement pattern;
  // 0 without an install time. Milliseconds beyond the int64 range are
  // clamped to its ends (INT64_MAX, INT64_MIN); NaN gives 0.
  static uint64_t seed(std::optional<Time> installedAt);

  // The fresh state: `seed(installedAt)`, the meter counting from the
  // install time, and `milestones / milestonesPerOffering` milestone
  // offerings already accounted for.
  static OfferingState newState(std::optional<Time> installedAt, int64_t milestones);
};

}  // namespace vessamire
