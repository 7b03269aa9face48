/*
 * Follows one stretch of work by its start and latest moment, and decides from its length and the
 * last serving whether tea is due.
 */
#include "Resident/TeaTime.h"

#include <algorithm>

namespace vessamire {

void WorkStretch::noteWork(Time at) {
  if (!lastWorkAt || !startedAt || at - *lastWorkAt > gap) {
    startedAt = at;
    lastWorkAt = at;
    return;
  }
  if (at > *lastWorkAt) lastWorkAt = at;
}

double WorkStretch::length(Time now) const {
  if (!startedAt || !lastWorkAt) return 0;
  if (now - *lastWorkAt > gap) return 0;
  const double length = now - *startedAt;
  return length > 0 ? length : 0;
}

bool TeaTime::isDue(double stretch, std::optional<Time> lastServedAt, Time now) {
  // Negated so that a NaN stretch is refused too; `stretch < after` would let it through.
  if (!(stretch >= after)) return false;
  if (!lastServedAt) return true;
  return now - *lastServedAt >= rest;
}

}  // namespace vessamire
