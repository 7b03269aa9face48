// Two small rules of the island. `QuietHours`: whether a moment falls in the
// night, 00:00 to 05:59 on the clock of the calendar's time zone.
// `ShoulderTapRule`: while agents wait for the user, a click on the
// collapsed island's shoulder goes to the waiting session instead of
// opening the island, and hovering there does not open it.
//
//   if (QuietHours::isQuiet(now, calendar)) stayQuiet();
#pragma once

#include <cstdint>
#include <string_view>

#include "Foundation/Calendar.h"
#include "Foundation/Enum.h"
#include "Foundation/Time.h"
#include "Island/IslandState.h"

namespace vessamire {

namespace QuietHours {
inline constexpr int firstHour = 0;  // quiet from this hour …
inline constexpr int endHour = 6;    // … up to, not including, this one
// An instant without local fields (not finite, or beyond the calendar's
// years) is not quiet.
[[nodiscard]] bool isQuiet(Time at, const Calendar& calendar);
}  // namespace QuietHours

namespace ShoulderTapRule {
enum class ClickAction { islandClick, jumpToWaiting };

// `isOnTarget`: the pointer is on the shoulder's target; `waiting`: how many
// sessions wait for the user.
[[nodiscard]] ClickAction click(IslandPresentation presentation, bool isOnTarget, int64_t waiting);
[[nodiscard]] bool hoverOpens(IslandPresentation presentation, bool isOnTarget, int64_t waiting);
}  // namespace ShoulderTapRule

template <>
struct EnumNames<ShoulderTapRule::ClickAction> {
  static constexpr std::array<std::string_view, 2> names = {"islandClick", "jumpToWaiting"};
};

}  // namespace vessamire
