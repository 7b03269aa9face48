// A calendar day as the user lives it: a Gregorian date without a time of
// day. The milestone ledger files milestones under a day's key (YYYY-MM-DD),
// the statistics page and the streaks walk over days. Every step and count is
// done on the day's noon in UTC, so a daylight-saving change of the user's
// zone never adds or loses a day.
//
// A day built from three numbers is unchecked (month 13 is allowed and carries
// over when the day is used); days read from an instant or a key are real
// dates. Nothing fails loudly: a day the calendar cannot place (its year far
// beyond 30000) steps to itself, counts 0 days to anything and is a Sunday.
//
//   const LocalDay day(now, zone);                // the user's today
//   day.adding(-1).key();                        // "2024-03-04"
//   LocalDay::fromKey("2024-02-30");             // none: no such date
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"

namespace vessamire {

class TimeZone;

struct LocalDay {
  int64_t year = 1970;
  int month = 1;
  int day = 1;

  constexpr LocalDay() = default;
  constexpr LocalDay(int64_t year, int month, int day) : year(year), month(month), day(day) {}
  // The day on which the instant falls in the zone; 1970-01-01 for an instant
  // without local fields (not finite, or beyond the zone's years).
  LocalDay(Time instant, const TimeZone& zone);
  // The day a key names: exactly "YYYY-MM-DD" by widths 4, 2 and 2, each
  // piece ASCII digits after at most one "+", and a real date ("2023-02-29"
  // and "2024-13-01" give none).
  static std::optional<LocalDay> fromKey(std::string_view key);

  // "%04d-%02d-%02d" of the fields as they are.
  std::string key() const;
  // 12:00 UTC of the date, fields carried over leniently; none beyond the
  // calendar's years.
  std::optional<Time> noonUTC() const;
  // 12:00 local time of the date in the zone; noon UTC when the zone has no
  // such instant; the distant past when neither exists.
  Time noon(const TimeZone& zone) const;
  // The day `days` later (earlier when negative); this day itself when the
  // calendar cannot take the step.
  LocalDay adding(int64_t days) const;
  // Whole days from this day to the other, negative when the other is
  // earlier; 0 when either day cannot be placed.
  int64_t days(const LocalDay& until) const;
  // 1 Sunday, 2 Monday … 7 Saturday; 1 when the day cannot be placed.
  int weekday() const;

  friend constexpr bool operator==(const LocalDay&, const LocalDay&) = default;
  // By year, then month, then day: chronological for real dates.
  friend constexpr auto operator<=>(const LocalDay&, const LocalDay&) = default;
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::LocalDay> {
  size_t operator()(const vessamire::LocalDay& day) const noexcept {
    size_t seed = std::hash<int64_t>{}(day.year);
    seed ^= std::hash<int>{}(day.month) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= std::hash<int>{}(day.day) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};
