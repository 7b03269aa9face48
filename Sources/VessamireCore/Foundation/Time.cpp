/*
 * Turns ISO 8601 text into a Time and back, by way of a count of days since 1970. Reading moves a
 * cursor over the text field by field, checks the ranges, then adds the day count and clock fields
 * and shifts the sum to the 2001 epoch. Writing splits milliseconds into a day, which becomes a
 * date, and a time of day.
 */
#include "Foundation/Time.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Foundation/FloorDivision.h"

namespace vessamire {

// Counts years from March, so the leap day comes last and January and February belong to the year
// before. For 2001-01-01 the year becomes 2000, era is 5, yearOfEra 0 and dayOfYear 306, giving 5
// * 146097 + 306 - 719468 = 11323 days.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1 and
  // yearOfEra 399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

CivilDate civilFromDays(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

namespace {

bool isLeapYear(long long year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(long long year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

struct Cursor {
  std::string_view text;
  size_t at = 0;

  bool done() const { return at == text.size(); }
  bool literal(char c) {
    if (at < text.size() && text[at] == c) { ++at; return true; }
    return false;
  }
  // Reads exactly `count` ASCII digits, or leaves the cursor where it was. Since `at` never passes
  // the end, the subtraction can't wrap.
  std::optional<unsigned> digits(size_t count) {
    if (text.size() - at < count) return std::nullopt;
    unsigned value = 0;
    for (size_t i = 0; i < count; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    at += count;
    return value;
  }
};

}  // namespace

std::optional<Time> parseInternetDateTime(std::string_view text, bool fractional) {
  Cursor in{text};
  const auto year = in.digits(4);
  if (!year || !in.literal('-')) return std::nullopt;
  const auto month = in.digits(2);
  if (!month || !in.literal('-')) return std::nullopt;
  const auto day = in.digits(2);
  if (!day || !in.literal('T')) return std::nullopt;
  const auto hour = in.digits(2);
  if (!hour || !in.literal(':')) return std::nullopt;
  const auto minute = in.digits(2);
  if (!minute || !in.literal(':')) return std::nullopt;
  const auto second = in.digits(2);
  if (!second) return std::nullopt;
  // The month is tested before daysInMonth uses it as a table index; the || stops at the first
  // failure.
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }

  double fraction = 0;
  if (fractional) {
    if (!in.literal('.')) return std::nullopt;
    // The scale of each digit is a tenth of the one before, divided out
    // once here rather than for every date read.
    static const auto scales = [] {
      std::array<double, 24> table{};
      double scale = 0.1;
      for (double& entry : table) {
        entry = scale;
        scale /= 10;
      }
      return table;
    }();
    size_t count = 0;
    double scale = 0;
    while (!in.done() && in.text[in.at] >= '0' && in.text[in.at] <= '9') {
      scale = count < scales.size() ? scales[count] : scale / 10;
      fraction += (in.text[in.at] - '0') * scale;
      ++in.at;
      ++count;
    }
    if (count == 0) return std::nullopt;
  }

  int offsetSeconds = 0;
  if (in.literal('Z')) {
  } else if (!in.done() && (in.text[in.at] == '+' || in.text[in.at] == '-')) {
    const int sign = in.text[in.at] == '-' ? -1 : 1;
    ++in.at;
    const auto offsetHours = in.digits(2);
    if (!offsetHours) return std::nullopt;
    // The colon is optional, so the result is ignored: both +05:30 and +0530 give 19800 seconds.
    in.literal(':');
    const auto offsetMinutes = in.digits(2);
    if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    offsetSeconds = sign * static_cast<int>(*offsetHours * 3600 + *offsetMinutes * 60);
  } else {
    return std::nullopt;
  }
  if (!in.done()) return std::nullopt;

  const long long days = daysFromCivil(*year, *month, *day);
  // The offset is subtracted because local time east of UTC runs ahead: 05:30 at +05:30 is 00:00
  // UTC.
  const long long unixSeconds =
      days * 86400 + *hour * 3600LL + *minute * 60LL + *second - offsetSeconds;
  // Whole seconds first, so the fraction is the only inexact term.
  return static_cast<double>(unixSeconds - 978307200LL) + fraction;
}

std::optional<Time> parseISO8601(std::string_view text) {
  if (auto time = parseInternetDateTime(text, true)) return time;
  return parseInternetDateTime(text, false);
}

std::string internetDateTimeText(Time time) {
  const double milliseconds = std::floor(TimeBase::toUnixSeconds(time) * 1000);
  // 0000-01-01 and 10000-01-01 in Unix milliseconds bound the four-digit years.
  if (!std::isfinite(milliseconds) || milliseconds < -62167219200000.0 || milliseconds >= 253402300800000.0) {
    return "";
  }
  // The cast is defined only because the check above turned away NaN, infinities and values too
  // big for the integer.
  const auto whole = static_cast<long long>(milliseconds);
  // Days must round down so that ofDay stays in 0 to 86399999 before 1970 too: -1 millisecond is
  // day -1 with ofDay 86399999.
  const long long days = floorDivide(whole, 86400000);
  const long long ofDay = whole - days * 86400000;
  const CivilDate date = civilFromDays(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", date.year, date.month, date.day,
                ofDay / 3600000, ofDay / 60000 % 60, ofDay / 1000 % 60, ofDay % 1000);
  return text;
}

}  // namespace vessamire
