/*
 * Runs saturating::distance over named pairs, in both directions and at the ends of int64_t, where
 * a plain signed subtraction would overflow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Foundation/Saturating.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace saturatingTests {

constexpr int64_t largest = std::numeric_limits<int64_t>::max();
constexpr int64_t smallest = std::numeric_limits<int64_t>::min();

TEST(Saturating, DistanceIsTheMagnitudeOfTheDifferenceClampedToTheLargest) {
  struct Case {
    std::string name;
    int64_t a;
    int64_t b;
    int64_t expected;
  };
  // The smallest value is one further from zero than the largest. From 0 its distance is therefore
  // one too many and is clamped, while from -1 it is exactly the largest.
  const std::vector<Case> cases = {
      {"equal", 7, 7, 0},
      {"forward", 2, 5, 3},
      {"backward", 5, 2, 3},
      {"across zero", -4, 3, 7},
      {"the whole range", smallest, largest, largest},
      {"the whole range backward", largest, smallest, largest},
      {"the largest from zero", 0, largest, largest},
      {"the smallest from zero", 0, smallest, largest},
      {"the smallest from -1", -1, smallest, largest},
      {"one past the largest", -1, largest, largest},
      {"largest and largest - 1", largest, largest - 1, 1},
      {"smallest and smallest + 1", smallest + 1, smallest, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating::distance(c.a, c.b), c.expected) << c.name;
  }
  // Signed overflow is not allowed in a constant expression, so this line would not compile if the
  // calculation overflowed on the way.
  static_assert(saturating::distance(smallest, largest) == largest);
}

}  // namespace saturatingTests
}  // namespace
}  // namespace vessamire
