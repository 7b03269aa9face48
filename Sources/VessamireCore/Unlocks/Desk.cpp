/*
 * Counts scrolls up to the desk's capacity, turns them into petals and stores the count as JSON.
 */
#include "Unlocks/Desk.h"

#include <algorithm>
#include <limits>

#include "Foundation/JsonCoding.h"

namespace vessamire {

bool Desk::leaveScroll() {
  // At 5 scrolls one more fits and makes 6; at 6 the call changes nothing.
  if (scrolls > capacity - 1) return false;
  ++scrolls;
  return true;
}

int64_t Desk::putAway() {
  // Must be read before the reset, as the sum comes from scrolls.
  const int64_t petals = petalsWhenPutAway();
  scrolls = 0;
  return petals;
}

int64_t Desk::petalsWhenPutAway() const {
  int64_t petals = 0;
  if (__builtin_mul_overflow(scrolls, petalsPerScroll, &petals)) {
    // The petals per scroll are positive, so the sign of scrolls tells which limit was passed.
    return scrolls < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return petals;
}

std::string Desk::collectLabel(int64_t petals) {
  return "Collect " + std::to_string(petals) + (petals == 1 ? " Petal" : " Petals");
}

Json JsonCoding<Desk>::encode(const Desk& value) {
  Json object = Json::object();
  json::put(object, "scrolls", value.scrolls);
  return object;
}

Desk JsonCoding<Desk>::decode(const Json& value) {
  Desk desk;
  // Assigning the field bypasses the constructor's floor, so both bounds are applied here: 9
  // becomes 6 and -3 becomes 0.
  desk.scrolls = std::clamp<int64_t>(json::required<int64_t>(value, "scrolls"), 0, Desk::capacity);
  return desk;
}

}  // namespace vessamire
