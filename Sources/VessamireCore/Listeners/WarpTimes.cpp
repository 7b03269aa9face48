/*
 * Converts between stored date-time texts and Time values. date splits the text into a calendar
 * part and a clock part, checks each field through the small parsers above it, and combines them
 * into Unix seconds in UTC. text goes the other way, from whole seconds to days and a clock. The
 * parsers return none instead of a partial value, and date passes that on at the first failure.
 */
#include "Listeners/WarpTimes.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Foundation/FloorDivision.h"

namespace vessamire::warpTimes {

namespace {

// Drops empty pieces, so a run of separators counts as one; callers check the number of pieces.
// The loop runs one step past the end so that the last piece is taken as if a separator followed
// it.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || separators.find(text[at]) != std::string_view::npos) {
      if (at > start) pieces.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return pieces;
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal 32-bit integer written with digits only.
std::optional<int32_t> integer(std::string_view text) {
  // from_chars would accept a leading minus sign, so the digits are checked first. What remains
  // for it to refuse is a value too large for 32 bits.
  if (!isDigits(text)) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Digits with an optional fraction ("45", "45.123456"); no signs, exponents,
// infinities or NaN.
std::optional<double> seconds(std::string_view text) {
  const auto point = text.find('.');
  // Without a point, substr takes the whole text. Since isDigits refuses empty text, both ".5" and
  // "45." give none.
  if (!isDigits(text.substr(0, point))) return std::nullopt;
  if (point != std::string_view::npos && !isDigits(text.substr(point + 1))) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(long long year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, or the index leaves the table.
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The zone after the clock: empty or "Z" is UTC; "+hh:mm", "+hhmm" and "+hh"
// (or with "-") give the offset east of UTC in seconds.
std::optional<long long> offsetSeconds(std::string_view zone) {
  if (zone.empty() || zone == "Z") return 0;
  if (zone.front() != '+' && zone.front() != '-') return std::nullopt;
  const long long sign = zone.front() == '-' ? -1 : 1;
  std::string_view rest = zone.substr(1);
  std::string_view hours;
  // Stays in force for the "+hh" form, which has no minutes of its own.
  std::string_view minutes = "00";
  if (rest.size() == 2) {
    hours = rest;
  } else if (rest.size() == 4) {
    hours = rest.substr(0, 2);
    minutes = rest.substr(2);
  } else if (rest.size() == 5 && rest[2] == ':') {
    hours = rest.substr(0, 2);
    minutes = rest.substr(3);
  } else {
    return std::nullopt;
  }
  const auto h = integer(hours);
  const auto m = integer(minutes);
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  // The sign covers hours and minutes together: "-05:30" gives -(18000 + 1800) = -19800.
  return sign * (*h * 3600LL + *m * 60LL);
}

}  // namespace

std::optional<Time> date(std::string_view text) {
  const auto parts = split(text, " T");
  if (parts.size() != 2) return std::nullopt;

  // Every piece must be a number: a piece passed over would let text such
  // as "2025-x-01-15" read as another date.
  std::vector<int32_t> fields;
  for (const auto piece : split(parts[0], "-")) {
    const auto value = integer(piece);
    if (!value) return std::nullopt;
    fields.push_back(*value);
  }
  if (fields.size() != 3) return std::nullopt;
  const long long year = fields[0];
  const int month = fields[1];
  const int day = fields[2];
  // The month is tested before daysInMonth is called, because that function indexes a table with
  // it.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;

  const std::string_view clockAndZone = parts[1];
  // The calendar part is already split off, so a "-" found here can only begin an offset.
  const auto zoneStart = clockAndZone.find_first_of("Z+-");
  const auto offset = offsetSeconds(zoneStart == std::string_view::npos ? std::string_view{}
                                                                         : clockAndZone.substr(zoneStart));
  if (!offset) return std::nullopt;
  const auto clock = split(clockAndZone.substr(0, zoneStart), ":");
  if (clock.size() != 3) return std::nullopt;
  const auto hour = integer(clock[0]);
  const auto minute = integer(clock[1]);
  const auto second = seconds(clock[2]);
  // A second of 60 is accepted for leap seconds and carries into the next minute when the sum is
  // formed.
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || !(*second >= 0 && *second < 61)) {
    return std::nullopt;
  }

  // Seconds are left out here so that their fraction survives until the final sum. For
  // "10:23:45+02:00" the clock adds 36000 + 1380 - 7200 = 30180, which is 08:23 UTC.
  const long long whole =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400LL + *hour * 3600LL +
      *minute * 60LL - *offset;
  // At least one whole second after 1970 began.
  if (whole + static_cast<long long>(*second) < 1) return std::nullopt;
  return TimeBase::fromUnixSeconds(static_cast<double>(whole) + *second);
}

std::string text(Time time) {
  // Rounds down before 1970 too: -0.5 becomes -1, not 0. The range check that follows has to
  // precede the cast, since converting a double that does not fit is undefined.
  const double unix = std::floor(TimeBase::toUnixSeconds(time));
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!std::isfinite(unix) || unix < -9223372036854775808.0 || unix >= 9223372036854775808.0) return {};
  const auto seconds = static_cast<long long>(unix);
  // Division rounding down keeps the rest between 0 and 86399 for negative times: -1 gives day -1
  // and rest 86399, or 1969-12-31 23:59:59.
  const long long days = floorDivide(seconds, 86400);
  const long long rest = seconds - days * 86400;
  const CivilDate civil = civilFromDays(days);
  // A 64-bit second count reaches years of at most 12 digits, so even with a sign the text takes
  // fewer than 30 characters.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02lld:%02lld:%02lld", civil.year, civil.month, civil.day,
                rest / 3600, rest / 60 % 60, rest % 60);
  return buffer;
}

}  // namespace vessamire::warpTimes
