// The game layer's deterministic generator: SplitMix64 over one 64-bit
// state, saved in the game state so that the same saved state always draws
// the same offerings and the same shop. Never seeded from the system.
//
//   SeededRandom random(0);
//   random.next();           // 0xE220A8397B1DCDAF
//   random.intIn(10, 20);    // one draw, mapped into 10 … 20
//
// JSON: the state as a decimal string ("0" … "18446744073709551615"), never a
// number, so that no reader rounds it through a double.
#pragma once

#include <cstdint>

#include "Foundation/Json.h"

namespace vessamire {

struct SeededRandom {
  uint64_t state = 0;

  constexpr SeededRandom() = default;
  constexpr explicit SeededRandom(uint64_t seed) : state(seed) {}

  // One SplitMix64 step: advances `state` and returns the mixed output.
  uint64_t next();

  // Draws exactly one `next()` (also for a one-value range) and returns
  // lower + draw mod (upper − lower + 1), the width taken on unsigned 64-bit
  // values. Total for every pair: for a range covering all 2^64 integers the
  // width wraps to 0 and the draw is added whole (wrapping), and an empty
  // range (upper < lower) still draws and returns `lower`.
  int64_t intIn(int64_t lower, int64_t upper);

  friend bool operator==(const SeededRandom&, const SeededRandom&) = default;
};

// Reading accepts ASCII digits only, after at most one "+", or "-" with
// digits that are all zero; an empty text, a space, a fraction or a value
// above 2^64 − 1 fails with "Not a seed: <text as read>". Writing gives plain
// digits without sign or leading zeros.
template <>
struct JsonCoding<SeededRandom> {
  static Json encode(const SeededRandom& value);
  static SeededRandom decode(const Json& value);
};

}  // namespace vessamire
