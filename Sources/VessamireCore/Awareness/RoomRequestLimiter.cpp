#include "Awareness/RoomRequestLimiter.h"

#include <algorithm>

namespace vessamire {

bool RoomRequestLimiter::admit(Time now) {
  // Written as what is kept, so a NaN on either side is forgotten rather
  // than held for ever.
  const auto stillCounts = [now](Time date) { return now - date < window && date <= now; };
  std::erase_if(recent_, [&](Time date) { return !stillCounts(date); });
  if (recent_.size() >= limit) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace vessamire
