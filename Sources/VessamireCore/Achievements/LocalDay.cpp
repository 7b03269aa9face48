/*
 * Does day arithmetic by placing a date at noon UTC, letting one shared UTC calendar do the work,
 * and reading the fields back. `noonUTC` is the common first step of stepping, counting, finding
 * the weekday and checking a key; where it gives nothing, each of them returns its own fallback.
 * The user's zone matters only when a day is read from an instant and in `noon`.
 */
#include "Achievements/LocalDay.h"

#include <cstdio>

#include "Foundation/Calendar.h"

namespace vessamire {

namespace {

// Days are stepped and counted in UTC, which never skips or repeats an hour.
const Calendar& utcCalendar() {
  // Created on the first call and then shared; C++ makes the initialisation of a local static safe
  // across threads.
  static const Calendar calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  return calendar;
}

LocalDateTime noonOf(const LocalDay& day) { return {day.year, day.month, day.day, 12, 0, 0}; }

// A piece of a key: digits after at most one "+"; none for anything else.
std::optional<int64_t> keyNumber(std::string_view piece) {
  // The plus counts towards the width checked in `fromKey`, so "+024-01-05" names year 24, whose
  // own key is "0024-01-05".
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');  // at most four digits
  }
  return value;
}

}  // namespace

LocalDay::LocalDay(Time instant, const TimeZone& zone) {
  if (const auto local = zone.localDateTime(instant)) {
    year = local->year;
    month = local->month;
    day = local->day;
  }
}

std::optional<LocalDay> LocalDay::fromKey(std::string_view key) {
  std::string_view pieces[3];
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dash = key.find('-', start);
    const std::string_view piece = key.substr(start, dash == std::string_view::npos ? dash : dash - start);
    // A fourth piece is refused before it could be written past the array; "2024-01-02-" fails
    // here because of its empty last piece.
    if (count == 3) return std::nullopt;
    pieces[count++] = piece;
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (count != 3 || pieces[0].size() != 4 || pieces[1].size() != 2 || pieces[2].size() != 2) return std::nullopt;
  const auto year = keyNumber(pieces[0]);
  const auto month = keyNumber(pieces[1]);
  const auto day = keyNumber(pieces[2]);
  if (!year || !month || !day) return std::nullopt;
  const LocalDay named(*year, static_cast<int>(*month), static_cast<int>(*day));
  const auto noon = named.noonUTC();
  if (!noon) return std::nullopt;
  // The lenient calendar carries 2023-02-29 over to 1 March: only a date
  // that comes back unchanged is real.
  if (LocalDay(*noon, utcCalendar().timeZone()) != named) return std::nullopt;
  return named;
}

std::string LocalDay::key() const {
  // The longest text needs 45 bytes: 20 for the year, 11 each for month and day, two dashes and
  // the closing zero.
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
  return text;
}

std::optional<Time> LocalDay::noonUTC() const { return utcCalendar().instant(noonOf(*this)); }

Time LocalDay::noon(const TimeZone& zone) const {
  if (const auto local = zone.instant(noonOf(*this))) return *local;
  return noonUTC().value_or(TimeBase::distantPast);
}

LocalDay LocalDay::adding(int64_t days) const {
  // Going through noon also tidies carried-over fields: 2023, month 13, day 1 plus 0 days gives
  // 2024-01-01.
  const auto noon = noonUTC();
  if (!noon) return *this;
  const auto stepped = utcCalendar().addingDays(*noon, days);
  if (!stepped) return *this;
  return LocalDay(*stepped, utcCalendar().timeZone());
}

int64_t LocalDay::days(const LocalDay& until) const {
  const auto from = noonUTC();
  const auto to = until.noonUTC();
  if (!from || !to) return 0;
  // From 2024-02-28 to 2024-03-01 this gives 2, as the leap day counts.
  return utcCalendar().daysBetween(*from, *to).value_or(0);
}

int LocalDay::weekday() const {
  const auto noon = noonUTC();
  if (!noon) return 1;
  return utcCalendar().weekday(*noon).value_or(1);
}

}  // namespace vessamire
