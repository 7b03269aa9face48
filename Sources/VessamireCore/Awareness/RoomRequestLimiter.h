// The app's rate limit on room requests: at most `limit` requests admitted
// in any stretch shorter than `window` seconds. A refused request does not
// count against later ones, and a time later than now (the clock went back)
// no longer counts at all. A plain value without a lock: one caller at a
// time.
//
//   if (!limiter.admit(now)) return RoomReply(RoomReply::Status::refused, busySentence);
#pragma once

#include <cstddef>
#include <vector>

#include "Foundation/Time.h"

namespace vessamire {

class RoomRequestLimiter {
 public:
  static constexpr size_t limit = 5;
  static constexpr double window = 2;

  // Forgets the times `window` or more before `now` and those after it (and
  // any time that is not a number), then admits the request, remembering
  // `now`, when fewer than `limit` times remain.
  [[nodiscard]] bool admit(Time now);

 private:
  std::vector<Time> recent_;  // oldest first
};

}  // namespace vessamire
