// The user's Gregorian calendar: a time zone, which gives every offset and
// local field (from the system's zone database), and a locale's weekend, the
// only thing taken from ICU. A plain value, handed in to every rule that works
// in local days; no rule reads the system's zone or locale by itself.
//
//   const Calendar calendar = Calendar::forLocale(zone, "he_IL");
//   calendar.isWeekend(now);                      // Friday and Saturday there
//   calendar.addingDays(now, 1);                  // same wall time tomorrow
//
// Instants without local fields (not finite, or far beyond the year 30000)
// give none everywhere; `isWeekend` gives false for them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/Time.h"
#include "Foundation/TimeZone.h"

namespace vessamire {

// 1 Sunday, 2 Monday … 7 Saturday, as calendars number them. Out-of-range
// fields carry over (month 13 is January next year); 1 for a date beyond the
// calendar's years.
int weekdayOfDate(long long year, int month, int day);

// Which days of the week a locale rests on. A day may be a whole weekend day
// or one on which the weekend begins or ends at a time of day.
struct WeekendRule {
  enum class Day { weekday, weekend, onset, cease };
  std::array<Day, 7> days;                       // [0] Sunday … [6] Saturday
  std::array<int, 7> transitionMilliseconds{};   // into the local day, for onset and cease

  static WeekendRule saturdayAndSunday();
  // The weekend of the locale's region ("en_US", "he_IL", "fa_IR"), from ICU's
  // week data; an unusable locale gives ICU's default, Saturday and Sunday.
  // Cached per thread.
  static WeekendRule ofLocale(std::string_view localeIdentifier);

  bool contains(int weekday, int millisecondOfDay) const;
  bool operator==(const WeekendRule&) const = default;
};

class Calendar {
 public:
  Calendar(TimeZone zone, WeekendRule weekend) : zone_(std::move(zone)), weekend_(weekend) {}
  static Calendar forLocale(TimeZone zone, std::string_view localeIdentifier) {
    return Calendar(std::move(zone), WeekendRule::ofLocale(localeIdentifier));
  }

  const TimeZone& timeZone() const { return zone_; }
  const WeekendRule& weekend() const { return weekend_; }

  // The local year, month, day and time of the instant in the calendar's zone.
  std::optional<LocalDateTime> components(Time instant) const { return zone_.localDateTime(instant); }
  std::optional<int> weekday(Time instant) const;
  bool isWeekend(Time instant) const;
  // The same for local fields already taken from the calendar.
  bool isWeekend(const LocalDateTime& local) const;

  // The instant of local fields, combined leniently (see LocalDateTime).
  std::optional<Time> instant(const LocalDateTime& local,
                              LocalTimeChoice choice = LocalTimeChoice::earlier) const {
    return zone_.instant(local, choice);
  }
  // The same wall-clock time `days` local days later (earlier when negative);
  // a time the zone skips or repeats that day is resolved by `choice`.
  std::optional<Time> addingDays(Time instant, long long days,
                                 LocalTimeChoice choice = LocalTimeChoice::earlier) const;
  // Whole local days from `from` to `to`: the largest count n (toward zero)
  // with addingDays(from, n) not past `to`; negative when `to` is earlier.
  std::optional<long long> daysBetween(Time from, Time to) const;

 private:
  TimeZone zone_;
  WeekendRule weekend_;
};

}  // namespace vessamire
