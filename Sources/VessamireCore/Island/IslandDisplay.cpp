/*
 * Turns the user's setting and the connected displays into a target id, then decides when the
 * island goes there. The choosing functions keep no state and drop ids that no connected display
 * has. IslandDisplaySettling::update compares the target with the display the island is on and
 * answers stay, wait or move, carrying the wanted target, its start time and the last needsYou
 * between calls.
 */
#include "Island/IslandDisplay.h"

namespace vessamire {

std::string IslandDisplayMode::storedValue() const {
  if (const auto* fixed = std::get_if<Fixed>(&value)) return fixed->displayID;
  return std::string(awayValue);
}

IslandDisplayMode IslandDisplayMode::fromStoredValue(const std::optional<std::string>& text) {
  if (!text || text->empty() || *text == awayValue) return awayFromFocus();
  return fixed(*text);
}

namespace {

using Displays = std::vector<IslandDisplay>;

// The id when a connected display has it.
std::optional<std::string> counting(const std::optional<std::string>& id, const Displays& displays) {
  if (!id) return std::nullopt;
  for (const IslandDisplay& display : displays) {
    if (display.id == *id) return id;
  }
  return std::nullopt;
}

// Expects focused to be connected. If current is another connected display it wins, even over a
// built-in one earlier in the list, so the island does not move without need; next comes the first
// built-in, then the first other.
std::string awayFrom(const std::string& focused, const std::optional<std::string>& current,
                     const Displays& displays) {
  const IslandDisplay* firstOther = nullptr;
  const IslandDisplay* firstBuiltIn = nullptr;
  for (const IslandDisplay& display : displays) {
    if (display.id == focused) continue;
    if (display.id == current) return display.id;
    if (!firstOther) firstOther = &display;
    if (!firstBuiltIn && display.isBuiltIn) firstBuiltIn = &display;
  }
  if (firstBuiltIn) return firstBuiltIn->id;
  // Ids are unique, so with two or more displays another one exists.
  return firstOther ? firstOther->id : focused;
}

}  // namespace

std::optional<std::string> IslandDisplayChoice::display(const IslandDisplayMode& mode, const Displays& displays,
                                                        const std::optional<std::string>& focused,
                                                        const std::optional<std::string>& current,
                                                        bool needsYou,
                                                        const std::optional<std::string>& summoned) {
  if (displays.empty()) return std::nullopt;
  const std::string& first = displays.front().id;
  const std::optional<std::string> currentCounting = counting(current, displays);
  const std::string base = currentCounting.value_or(first);

  // A pinned display ignores focus, needsYou and summons; while it is disconnected the first
  // display stands in, not the current one.
  if (const auto* fixed = std::get_if<IslandDisplayMode::Fixed>(&mode.value))
    return counting(fixed->displayID, displays).value_or(first);
  if (displays.size() == 1) return base;

  const std::optional<std::string> focusedCounting = counting(focused, displays);
  // The order ranks the reasons: a need beats a summons, and a summons beats keeping away from
  // focus. A need without a connected focused display falls through.
  if (focusedCounting && needsYou) return focusedCounting;
  if (const auto summonedCounting = counting(summoned, displays)) return summonedCounting;
  if (focusedCounting) return awayFrom(*focusedCounting, currentCounting, displays);
  return base;
}

std::optional<std::string> IslandDisplayChoice::display(const Rect& holding, const Displays& displays) {
  const IslandDisplay* best = nullptr;
  double bestArea = 0;
  for (const IslandDisplay& display : displays) {
    const double area = display.frame.intersection(holding).area();
    if (area > bestArea) {
      best = &display;
      bestArea = area;
    }
  }
  return best ? std::optional<std::string>(best->id) : std::nullopt;
}

std::optional<std::string> IslandDisplayChoice::display(Point at, const Displays& displays) {
  for (const IslandDisplay& display : displays) {
    if (display.frame.contains(at)) return display.id;
  }
  // Runs only after no frame contained the point, so an earlier neighbour's widened frame cannot
  // claim a point that lies inside another display.
  for (const IslandDisplay& display : displays) {
    if (display.frame.insetBy(-1, -1).contains(at)) return display.id;
  }
  return std::nullopt;
}

IslandDisplaySettling::Step IslandDisplaySettling::update(const std::optional<std::string>& target,
                                                          const std::optional<std::string>& placedOn, Time now,
                                                          bool immediate, bool needsYou) {
  const bool newlyNeeded = needsYou && !neededYou;
  // Recorded before the early return, so a need that rises while the island stays put does not
  // count as new later.
  neededYou = needsYou;
  if (!target || target == placedOn) {
    placed();
    return Stay{};
  }
  if (immediate || newlyNeeded) {
    // Backdating since makes the deadline already due, so later updates with this target keep
    // answering Move until placed() clears it.
    wanted = target;
    since = now - delay;
    return Move{*target};
  }
  // A changed target restarts the delay: B wanted at 10.0 is due at 10.5, but C replacing it at
  // 10.3 is due at 10.8.
  if (wanted != target || !since) {
    wanted = target;
    since = now;
  }
  const Time deadline = *since + delay;
  if (now >= deadline) return Move{*target};
  return Wait{deadline};
}

}  // namespace vessamire
