// Warp's stored date-time texts: a date that reads back is finite and after
// 1970, and its whole seconds survive the trip through the SQL text (for
// times a double holds to the second, which covers every four-digit year).
#include <cmath>

#include "FuzzSupport.h"
#include "Listeners/WarpTimes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto time = warpTimes::date(fuzz::text(data, size));
  if (!time) return 0;
  fuzz::check(std::isfinite(*time), "a Warp date is finite");
  fuzz::check(TimeBase::toUnixSeconds(*time) > 0, "a Warp date is after 1970");
  if (TimeBase::toUnixSeconds(*time) >= 0x1p40) return 0;
  const std::string text = warpTimes::text(*time);
  const auto again = warpTimes::date(text);
  fuzz::check(again.has_value(), "the SQL text of a date reads back");
  fuzz::check(*again == std::floor(TimeBase::toUnixSeconds(*time)) - TimeBase::unixEpochOffset,
              "the SQL text keeps the whole seconds");
  fuzz::check(warpTimes::text(*again) == text, "the SQL text is stable");
  return 0;
}
