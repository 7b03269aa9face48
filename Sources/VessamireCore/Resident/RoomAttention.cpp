/*
 * Compares each update with the state left by the one before, to choose which marks change and
 * when an exhale is due. Calls must therefore reach the same object in time order.
 */
#include "Resident/RoomAttention.h"

#include <algorithm>
#include <cmath>

namespace vessamire {

RoomAttention::Change RoomAttention::update(const std::vector<std::string>& waiting, bool seen) {
  IDs current;
  Change change;
  for (const std::string& id : waiting) {
    if (!current.insert(id).second) continue;  // met already in this call
    if (!marked.contains(id)) {
      // An id first met while the room is seen pops at once and is never owed, so it does not pop
      // again on the next update.
      if (seen) {
        change.pop.push_back(id);
      } else {
        change.show.push_back(id);
        owed.insert(id);
      }
    } else if (seen && owed.contains(id)) {
      change.pop.push_back(id);
    }
  }
  // A std::set iterates in ascending byte order already.
  for (const std::string& id : marked) {
    if (!current.contains(id)) change.remove.push_back(id);
  }
  if (seen) {
    owed.clear();
  } else {
    std::erase_if(owed, [&](const std::string& id) { return !current.contains(id); });
  }
  marked = std::move(current);
  return change;
}

double RoomAttention::rest(double over, double height, double gap, double headroom, double ceiling) {
  // With over 50, gap 4, height 10, headroom 6 and ceiling 60, the result is min(54, 44) = 44.
  return std::floor(std::min(over + gap, ceiling - headroom - height));
}

bool RoomExhale::update(int64_t working, int64_t waiting, bool onShow, Time at, const Timing& timing) {
  if (working >= 1) {
    if (!workingSince) workingSince = at;
    return false;
  }
  if (!workingSince) return false;
  const Time start = *workingSince;
  // Cleared before the verdict, so a stretch that ends off show or while someone waits is
  // forfeited, not postponed.
  workingSince.reset();
  return onShow && waiting == 0 && at - start >= timing.minimumWork;
}

}  // namespace vessamire
