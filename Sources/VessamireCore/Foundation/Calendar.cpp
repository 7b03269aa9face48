/*
 * Tells which weekday a date or instant falls on, whether that moment belongs to the weekend, and
 * how local days are added and counted. Questions about an instant first turn it into local fields
 * through the zone; without such fields the answer is none, or false for the weekend. ICU is asked
 * only while a locale's weekend rule is being built, and the finished rule answers from its own
 * arrays. Weekdays travel as 1 to 7 and index those arrays as 0 to 6.
 */
#include "Foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <string>

namespace vessamire {

int weekdayOfDate(long long year, int month, int day) {
  const long long yearLimit = TimeZone::Limits::standard.yearMagnitude;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year > yearLimit || year < -yearLimit) {
    // Out-of-range fields carry over, as everywhere in the calendar; a date
    // beyond the calendar's years has no instant and gives 1.
    const auto seconds = TimeZone::utc().instant({year, month, day, 12, 0, 0});
    // Also the way out for a year past the limit. Otherwise the UTC calendar normalizes the
    // fields: month 13, day 1 of 2023 becomes 2024-01-01, a Monday, and the second call returns 2.
    if (!seconds) return 1;
    const auto local = TimeZone::utc().localDateTime(*seconds);
    return weekdayOfDate(local->year, local->month, local->day);
  }
  const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // 1970-01-01 was a Thursday, weekday 5.
  const long long sinceSunday = ((days + 4) % 7 + 7) % 7;
  // The remainder is lifted above zero because C++ keeps the sign of a negative one. 1969-12-27 is
  // day -5: (-5 + 4) % 7 is -1, plus 7 gives 6, and the result is 7, Saturday.
  return static_cast<int>(sinceSunday) + 1;
}

WeekendRule WeekendRule::saturdayAndSunday() {
  WeekendRule rule{};
  rule.days.fill(Day::weekday);
  rule.days[0] = Day::weekend;
  rule.days[6] = Day::weekend;
  return rule;
}

namespace {

WeekendRule readWeekend(const std::string& localeIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar's zone is never consulted here: it is only asked about the
  // days of the week, which depend on the locale's region alone.
  icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(),
                                  icu::Locale::createCanonical(localeIdentifier.c_str()), status);
  // Every failure returns the complete default rule, so a partly filled one never gets out.
  if (U_FAILURE(status)) return WeekendRule::saturdayAndSunday();
  WeekendRule rule{};
  for (int index = 0; index < 7; ++index) {
    const auto day = static_cast<UCalendarDaysOfWeek>(UCAL_SUNDAY + index);
    const UCalendarWeekdayType type = calendar.getDayOfWeekType(day, status);
    if (U_FAILURE(status)) return WeekendRule::saturdayAndSunday();
    switch (type) {
      case UCAL_WEEKDAY:
        rule.days[index] = WeekendRule::Day::weekday;
        break;
      case UCAL_WEEKEND:
        rule.days[index] = WeekendRule::Day::weekend;
        break;
      case UCAL_WEEKEND_ONSET:
      case UCAL_WEEKEND_CEASE:
        rule.days[index] = type == UCAL_WEEKEND_ONSET ? WeekendRule::Day::onset : WeekendRule::Day::cease;
        // Asked only for days on which the weekend begins or ends, as ICU reports an error for
        // others. The time is in milliseconds after midnight.
        rule.transitionMilliseconds[index] = calendar.getWeekendTransition(day, status);
        if (U_FAILURE(status)) return WeekendRule::saturdayAndSunday();
        break;
      default:
        rule.days[index] = WeekendRule::Day::weekday;
        break;
    }
  }
  return rule;
}

}  // namespace

WeekendRule WeekendRule::ofLocale(std::string_view localeIdentifier) {
  thread_local std::map<std::string, WeekendRule, std::less<>> cache;
  // The transparent comparator `std::less<>` lets the string_view be looked up without building a
  // string. Being thread_local, the map needs no lock.
  if (const auto found = cache.find(localeIdentifier); found != cache.end()) return found->second;
  std::string identifier(localeIdentifier);
  const WeekendRule rule = readWeekend(identifier);
  cache.emplace(std::move(identifier), rule);
  return rule;
}

bool WeekendRule::contains(int weekday, int millisecondOfDay) const {
  if (weekday < 1 || weekday > 7) return false;
  const auto index = static_cast<size_t>(weekday - 1);
  switch (days[index]) {
    case Day::weekday:
      return false;
    case Day::weekend:
      return true;
    case Day::onset:
      // The moment of change belongs to the later state: with a change at 18:00, or 64,800,000,
      // that millisecond is already weekend on an onset day and no longer weekend on a cease day.
      return millisecondOfDay >= transitionMilliseconds[index];
    case Day::cease:
      return millisecondOfDay < transitionMilliseconds[index];
  }
  return false;
}

std::optional<int> Calendar::weekday(Time instant) const {
  const auto local = components(instant);
  if (!local) return std::nullopt;
  return weekdayOfDate(local->year, local->month, local->day);
}

bool Calendar::isWeekend(Time instant) const {
  const auto local = components(instant);
  return local && isWeekend(*local);
}

bool Calendar::isWeekend(const LocalDateTime& local) const {
  // Wall-clock time, not time elapsed since midnight: 23:59:59.5 gives 86,399,500.
  const int millisecondOfDay =
      ((local.hour * 60 + local.minute) * 60 + local.second) * 1000 + static_cast<int>(local.fraction * 1000);
  return weekend_.contains(weekdayOfDate(local.year, local.month, local.day), millisecondOfDay);
}

std::optional<Time> Calendar::addingDays(Time instant, long long days, LocalTimeChoice choice) const {
  auto local = components(instant);
  if (!local) return std::nullopt;
  // Anything beyond the calendar's years has no instant anyway.
  const long long limit = TimeZone::Limits::standard.yearMagnitude * 2 * 366;
  if (days > limit || days < -limit) return std::nullopt;
  // The day may leave its month, and the zone's lenient combination carries it over: January 31
  // plus 1 is day 32, February 1. The range check has to come before this narrowing to int.
  local->day += static_cast<int>(days);
  return zone_.instant(*local, choice);
}

std::optional<long long> Calendar::daysBetween(Time from, Time to) const {
  const auto start = components(from);
  const auto end = components(to);
  if (!start || !end) return std::nullopt;
  long long days = daysFromCivil(end->year, static_cast<unsigned>(end->month), static_cast<unsigned>(end->day)) -
                   daysFromCivil(start->year, static_cast<unsigned>(start->month), static_cast<unsigned>(start->day));
  // Two instants on the same local date are 0 days apart whatever their times.
  if (days == 0) return 0;
  // The date difference overshoots by one when the time of day has not come round yet.
  const auto reached = addingDays(from, days);
  if (!reached) return std::nullopt;
  // Monday 18:00 to Wednesday 09:00 differs by 2 dates, but two days on is Wednesday 18:00, past
  // `to`, so the answer is 1. Backwards the same pair starts at -2 and ends at -1.
  if (days > 0 && *reached > to) --days;
  if (days < 0 && *reached < to) ++days;
  return days;
}

}  // namespace vessamire
