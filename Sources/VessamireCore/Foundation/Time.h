// Points in time: seconds since 2001-01-01T00:00:00Z as a double.
// Equality and ordering are exact comparisons of that number; the session
// registry recognises repeated activities by it, so nothing here rounds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

using Time = double;

namespace TimeBase {
// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr double unixEpochOffset = 978307200.0;
// The conventional far ends: 0001-01-01T00:00:00Z of the Julian calendar
// (0000-12-30 proleptic Gregorian) and 4001-01-01T00:00:00Z.
inline constexpr Time distantPast = -63114076800.0;
inline constexpr Time distantFuture = 63113904000.0;

constexpr Time fromUnixSeconds(double seconds) { return seconds - unixEpochOffset; }
constexpr Time fromUnixMilliseconds(double milliseconds) {
  return milliseconds / 1000.0 - unixEpochOffset;
}
constexpr double toUnixSeconds(Time time) { return time + unixEpochOffset; }
}  // namespace TimeBase

// Days since 1970-01-01 of a proleptic Gregorian civil date (no range checks).
long long daysFromCivil(long long year, unsigned month, unsigned day);

// The proleptic Gregorian civil date of a count of days since 1970-01-01,
// the inverse of daysFromCivil.
struct CivilDate {
  long long year = 1970;
  unsigned month = 1;
  unsigned day = 1;
};
CivilDate civilFromDays(long long days);

// Strict ISO 8601 internet date-time: "YYYY-MM-DDTHH:MM:SS", then optional
// fractional seconds (only when `fractional` is true they are required; when
// false they are refused), then "Z" or "+hh:mm"/"-hh:mm" (also "+hhmm").
// Out-of-range fields (month 13, day 32 or Feb 30, hour 24, minute 60,
// second 61) give none. A leap second ":60" is refused.
std::optional<Time> parseInternetDateTime(std::string_view text, bool fractional);

// Fractional form first, then the plain form: what transcripts carry.
std::optional<Time> parseISO8601(std::string_view text);

// The UTC form agents stamp their lines with, to the millisecond (rounded
// down): "2026-12-13T09:17:36.492Z". Years outside 0000-9999, NaN and
// infinities give "".
std::string internetDateTimeText(Time time);

}  // namespace vessamire
