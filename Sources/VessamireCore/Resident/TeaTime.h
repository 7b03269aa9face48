// Tea after a long stretch of work. `WorkStretch` follows the current
// uninterrupted stretch of work from the moments work is noted (a pause
// longer than `gap` ends it); `TeaTime` says from the stretch's length and
// the last tea whether tea is due now, and how long tea lasts. Plain values
// the app holds; times are seconds.
//
//   stretch.noteWork(now);
//   if (TeaTime::isDue(stretch.length(now), lastTea, now)) serveTea();
//
// A NaN time never starts tea: comparisons with it are false, lengths made
// of it read as 0.
#pragma once

#include <optional>

#include "Foundation/Time.h"

namespace vessamire {

struct WorkStretch {
  // Start of the current stretch.
  std::optional<Time> startedAt;
  // The latest moment of work noted in it.
  std::optional<Time> lastWorkAt;

  // A pause longer than this ends a stretch.
  static constexpr double gap = 1800;

  // Starts a new stretch when none runs or the last work lies more than
  // `gap` before `at`; otherwise the stretch goes on to the later of its
  // last work and `at` (an earlier time changes nothing).
  void noteWork(Time at);
  // Seconds of the stretch as seen at `now`: 0 without one, and 0 once the
  // last work lies more than `gap` back (the lapsed stretch is only
  // replaced by the next `noteWork`).
  double length(Time now) const;

  friend bool operator==(const WorkStretch&, const WorkStretch&) = default;
};

struct TeaTime {
  static constexpr double after = 5400;   // a stretch lasts this long before tea is due
  static constexpr double rest = 5400;    // least time between two teas
  static constexpr double length = 60;    // how long tea lasts

  // Due when the stretch has lasted `after` and no tea was served within
  // the last `rest` seconds.
  static bool isDue(double stretch, std::optional<Time> lastServedAt, Time now);
};

}  // namespace vessamire
