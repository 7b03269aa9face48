/*
 * Answers yes-or-no questions for the island from the values passed in, keeping no state; click
 * and hoverOpens share one test, so a shoulder that jumps to a waiting session is also one that
 * does not open on hover.
 */
#include "Island/IslandRules.h"

namespace vessamire {

bool QuietHours::isQuiet(Time at, const Calendar& calendar) {
  const auto local = calendar.components(at);
  // The end hour is excluded: 05:59 is quiet, 06:00 is not.
  return local && local->hour >= firstHour && local->hour < endHour;
}

namespace {
// Collapsed, on the shoulder, with someone waiting: the shoulder belongs to
// the waiting sessions.
bool shoulderGoesToWaiting(IslandPresentation presentation, bool isOnTarget, int64_t waiting) {
  // An expanded island fails this test even with the pointer on the target.
  return presentation == IslandPresentation::collapsed && isOnTarget && waiting >= 1;
}
}  // namespace

ShoulderTapRule::ClickAction ShoulderTapRule::click(IslandPresentation presentation, bool isOnTarget,
                                                    int64_t waiting) {
  return shoulderGoesToWaiting(presentation, isOnTarget, waiting) ? ClickAction::jumpToWaiting
                                                                  : ClickAction::islandClick;
}

bool ShoulderTapRule::hoverOpens(IslandPresentation presentation, bool isOnTarget, int64_t waiting) {
  return !shoulderGoesToWaiting(presentation, isOnTarget, waiting);
}

}  // namespace vessamire
