// Orders time points for sorting. Plain `<` on doubles is not a strict weak
// order once a NaN slips in, which makes std::sort undefined; this order
// agrees with `<` on every ordinary value (and treats -0 and +0 as equal)
// while placing NaNs consistently, so every sort stays well defined.
#pragma once

#include <compare>

#include "Foundation/Time.h"

namespace vessamire {

inline std::weak_ordering compareTimes(Time a, Time b) { return std::weak_order(a, b); }

}  // namespace vessamire
