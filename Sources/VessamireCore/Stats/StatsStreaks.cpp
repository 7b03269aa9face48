// The streak walk of the active days. It walks dates, not instants: days are
// stepped and counted on their noon in UTC, so a daylight-saving change never
// adds or loses a day, and each day's weekend is judged at its local noon.
#include <algorithm>

#include "Achievements/LocalDay.h"
#include "Foundation/Calendar.h"
#include "Stats/Stats.h"

namespace vessamire {

namespace {

LocalDay dayOfNumber(int64_t number) {
  return LocalDay(number / 10000, static_cast<int>(number / 100 % 100), static_cast<int>(number % 100));
}

int64_t numberOf(const LocalDay& day) { return day.year * 10000 + day.month * 100 + day.day; }

// The real date a day number names after the calendar's carrying over
// (20241301 is 2025-01-01); none when the calendar cannot place it.
std::optional<LocalDay> statsStreaksPlaced(int64_t number) {
  const LocalDay day = dayOfNumber(number);
  const auto noon = day.noonUTC();
  if (!noon) return std::nullopt;
  return LocalDay(*noon, TimeZone::utc());
}

// The first active day after `number` that the walk would meet: a number
// that is itself a real date.
std::optional<LocalDay> nextActive(const std::set<int64_t>& days, int64_t number) {
  for (auto it = days.upper_bound(number); it != days.end(); ++it) {
    const auto day = statsStreaksPlaced(*it);
    if (day && numberOf(*day) == *it) return day;
  }
  return std::nullopt;
}

}  // namespace

Stats::Streaks Stats::streaks(const std::set<int64_t>& days, std::optional<int64_t> through,
                              const Calendar& calendar) {
  if (days.empty()) return {};
  const int64_t first = *days.begin();
  const auto start = statsStreaksPlaced(first);
  if (!start) return {};
  const auto end = statsStreaksPlaced(std::max(first, through.value_or(*days.rbegin())));
  if (!end) return {};

  Streaks result;
  std::optional<LocalDay> excused;
  LocalDay day = *start;
  while (day <= *end) {
    const int64_t number = numberOf(day);
    if (days.contains(number)) {
      ++result.current;
      result.best = std::max(result.best, result.current);
    } else if (result.current > 0 && !calendar.isWeekend(day.noon(calendar.timeZone()))) {
      if (excused && excused->days(day) < 7) {
        result.current = 0;
        excused.reset();
      } else {
        excused = day;
      }
    }
    if (result.current == 0) {
      // Nothing changes until the next active day: go straight to it.
      const auto next = nextActive(days, number);
      if (!next) break;
      day = *next;
      continue;
    }
    const LocalDay following = day.adding(1);
    if (following == day) break;  // the end of the calendar's years
    day = following;
  }
  return result;
}

}  // namespace vessamire
