// One achievement pop-up, and the queue rule that keeps a burst of awards
// from turning into a long line of pop-ups: runs of small moments fold into
// one, and a flood of achievements earned on work from before the game layer
// was installed is summed up in an "And n more" moment. The queue belongs to
// the caller, which hands it in with each new moment.
//
//   std::vector<AchievementMoment> queue;
//   AchievementMoment::enqueue(moment, queue);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Achievements/Achievement.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire {

struct AchievementMoment {
  using Size = AchievementSize;

  // Away moments already waiting from which a new away moment is summed up.
  static constexpr int64_t awayLimit = 4;

  std::string id;  // the achievement's id, or ids joined by "+" for merged moments
  std::string title;
  std::string detail;
  Size size = Size::small;
  std::vector<std::string> pieceIDs;
  Time earnedAt = 0;  // the latest, for merged moments
  bool whileYouWereAway = false;

  // Adds `moment` to `queue`: appended, merged into a last small moment, or
  // folded into (or starting) the away summary. The first moment of a queue
  // is never changed.
  static void enqueue(const AchievementMoment& moment, std::vector<AchievementMoment>& queue);

  friend bool operator==(const AchievementMoment&, const AchievementMoment&) = default;
};

// JSON: the seven field names as keys, all written and all required; the size
// as its number 0 to 3, the instant in seconds since 2001.
template <>
struct JsonCoding<AchievementMoment> {
  static Json encode(const AchievementMoment& value);
  static AchievementMoment decode(const Json& value);
};

}  // namespace vessamire
