/*
 * Turns a stream of pointer events into at most one summoned spot. Each update finds the spot
 * under the pointer, lets a click block or a standing summons take precedence, and only then
 * gathers upward movement in `push`. clicked() depends on the `lastSpot` left by the latest
 * update.
 */
#include "Island/IslandSummon.h"

namespace vessamire {

Rect IslandSummon::Spot::area() const { return collapsed.insetBy(-slack, -slack); }

bool IslandSummon::Spot::isPushed(Point point) const {
  return area().contains(point) && point.y >= collapsed.maxY() - edgeTolerance;
}

void IslandSummon::update(Point pointer, double upward, const std::vector<Spot>& spots, bool onIsland,
                          const std::optional<std::string>& placed, Time now) {
  const Spot* hovered = nullptr;
  for (const Spot& spot : spots) {
    if (spot.area().contains(pointer)) {
      hovered = &spot;
      break;
    }
  }
  lastSpot = hovered ? std::optional<std::string>(hovered->id) : std::nullopt;

  if (clickedIn && (!hovered || hovered->id != *clickedIn)) clickedIn.reset();
  const bool blocked = clickedIn.has_value();

  if (summoned) {
    if (onIsland || (hovered && hovered->id == *summoned)) return;
    // No return here: the event that ends one summons can already start a push at another spot.
    summoned.reset();
  }

  const bool counts = hovered && hovered->id != placed && !blocked && hovered->isPushed(pointer);
  if (!counts) {
    push.reset();
    return;
  }
  // An expired push restarts from 0 at this event: 70 points at 0 s and 70 at 0.9 s leave 70,
  // while 70 at 0 s and 70 at 0.5 s reach 140 and summon. The negated comparison also restarts on
  // a NaN time.
  if (!push || push->spot != hovered->id || !(now <= push->since + pushWindow)) push = Push{hovered->id, 0, now};
  if (upward > 0) push->amount += upward;
  if (push->amount >= pushThreshold) {
    summoned = hovered->id;
    push.reset();
  }
}

void IslandSummon::clicked() {
  push.reset();
  if (!summoned && lastSpot) clickedIn = lastSpot;
}

bool IslandSummon::cares(Point point, const std::vector<Spot>& spots) const {
  if (summoned || push || clickedIn) return true;
  for (const Spot& spot : spots) {
    if (spot.isPushed(point)) return true;
  }
  return false;
}

}  // namespace vessamire
