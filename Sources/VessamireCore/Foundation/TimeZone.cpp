#include "Foundation/TimeZone.h"

#include <date/tz.h>
// The date library's POSIX zone header predates C++20's std::chrono::hh_mm_ss;
// naming its own one in its namespace keeps the two from colliding.
namespace Posix {
using date::hh_mm_ss;
}
#include <date/ptz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "Foundation/FloorDivision.h"
#include "Platform/Files.h"

namespace vessamire {

const TimeZone::Limits TimeZone::Limits::standard{1e12, 30000};

namespace {

constexpr long long unixEpochOffset = 978307200LL;
constexpr int maximumFixedOffset = 18 * 3600;

// Whole seconds since 1970 and the part of a second, or none out of range.
struct Split {
  long long unixSeconds;
  double fraction;
};
std::optional<Split> split(Time instant) {
  if (!std::isfinite(instant) || std::fabs(instant) > TimeZone::Limits::standard.instantMagnitude) {
    return std::nullopt;
  }
  const double whole = std::floor(instant);
  return Split{static_cast<long long>(whole) + unixEpochOffset, instant - whole};
}

// Local seconds since 1970-01-01T00:00 of the lenient local fields.
std::optional<long long> localSeconds(const LocalDateTime& local) {
  const auto& limits = TimeZone::Limits::standard;
  if (local.year > limits.yearMagnitude || local.year < -limits.yearMagnitude) return std::nullopt;
  const long long monthIndex = static_cast<long long>(local.month) - 1;
  const long long carriedYears = floorDivide(monthIndex, 12);
  const long long year = local.year + carriedYears;
  const auto month = static_cast<unsigned>(monthIndex - carriedYears * 12 + 1);
  const long long days = daysFromCivil(year, month, 1) + static_cast<long long>(local.day) - 1;
  const long long seconds = days * 86400 + static_cast<long long>(local.hour) * 3600 +
                            static_cast<long long>(local.minute) * 60 + local.second;
  const double magnitude = limits.instantMagnitude + 2 * 86400.0;
  if (std::fabs(static_cast<double>(seconds - unixEpochOffset)) > magnitude) return std::nullopt;
  return seconds;
}

std::optional<Time> instantOf(long long unixSeconds, double fraction) {
  const Time instant = static_cast<double>(unixSeconds - unixEpochOffset) + fraction;
  if (!std::isfinite(instant) || std::fabs(instant) > TimeZone::Limits::standard.instantMagnitude) {
    return std::nullopt;
  }
  return instant;
}

std::string fixedIdentifier(int offsetSeconds) {
  if (offsetSeconds == 0) return "GMT";
  const int magnitude = std::abs(offsetSeconds);
  char text[16];
  std::snprintf(text, sizeof text, "GMT%c%02d%02d", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                magnitude / 60 % 60);
  return text;
}

date::sys_seconds sysSeconds(long long unixSeconds) {
  return date::sys_seconds{std::chrono::seconds{unixSeconds}};
}

constexpr const char* zoneDirectory = "/usr/share/zoneinfo/";
constexpr size_t zoneFileLimit = 1 << 20;

// The POSIX TZ string at the end of a version 2+ zone file: the text between
// the last two newlines. Empty when the file has none.
std::string footer(const std::string& bytes) {
  if (bytes.size() < 6 || bytes.compare(0, 4, "TZif") != 0 || bytes[4] < '2' || bytes.back() != '\n') return {};
  const size_t start = bytes.rfind('\n', bytes.size() - 2);
  if (start == std::string::npos) return {};
  return bytes.substr(start + 1, bytes.size() - start - 2);
}

}  // namespace

struct TimeZone::Tail {
  long long lastTransition;  // seconds since 1970; the file's own answers hold until then
  Posix::time_zone rule;
  bool observesDaylightSaving;
};

namespace {

// One tail per zone of the database, read once.
std::shared_ptr<const TimeZone::Tail> tailOf(const date::time_zone& zone) {
  static std::mutex mutex;
  static std::map<const date::time_zone*, std::shared_ptr<const TimeZone::Tail>> tails;
  const std::lock_guard lock(mutex);
  if (const auto found = tails.find(&zone); found != tails.end()) return found->second;
  std::shared_ptr<const TimeZone::Tail> tail;
  try {
    const auto last = zone.get_info(date::sys_days{date::year{9999} / 1 / 1}).begin;
    const auto bytes = platform::readFile(zoneDirectory + zone.name(), zoneFileLimit);
    const std::string rule = bytes ? footer(*bytes) : std::string{};
    if (last > date::sys_days{date::year{1800} / 1 / 1} && !rule.empty()) {
      // "EST5EDT,M3.2.0,M11.1.0" names a daylight-saving time after the offset.
      const size_t comma = rule.find(',');
      tail = std::make_shared<const TimeZone::Tail>(
          TimeZone::Tail{last.time_since_epoch().count(), Posix::time_zone(rule), comma != std::string::npos});
    }
  } catch (...) {
    tail = nullptr;
  }
  tails.emplace(&zone, tail);
  return tail;
}

}  // namespace

Expected<TimeZone, TimeZoneError> TimeZone::named(std::string_view identifier) {
  if (identifier.empty()) return TimeZoneError::unknownIdentifier;
  try {
    (void)date::get_tzdb();
  } catch (...) {
    return TimeZoneError::databaseUnavailable;
  }
  const date::time_zone* zone = nullptr;
  try {
    zone = date::locate_zone(identifier);
  } catch (...) {
    return TimeZoneError::unknownIdentifier;
  }
  if (zone == nullptr) return TimeZoneError::unknownIdentifier;
  try {
    // The zone's file is read on first use: read it now, so a broken file is
    // an error here rather than a failure later.
    (void)zone->get_info(sysSeconds(0));
  } catch (...) {
    return TimeZoneError::databaseUnavailable;
  }
  return TimeZone(std::string(identifier), zone, 0, tailOf(*zone));
}

std::optional<TimeZone> TimeZone::fixed(int offsetSeconds) {
  if (offsetSeconds > maximumFixedOffset || offsetSeconds < -maximumFixedOffset) return std::nullopt;
  return TimeZone(fixedIdentifier(offsetSeconds), nullptr, offsetSeconds);
}

TimeZone TimeZone::utc() { return TimeZone("UTC", nullptr, 0); }

namespace {

// The span one zone's last answer holds for, per thread: a run of instants
// close together (a batch of activities) asks the database once. A zone of
// the database is never freed, so its address names it.
struct KnownSpan {
  const date::time_zone* zone = nullptr;
  long long begin = 0;  // seconds since 1970, the first the answer holds for
  long long end = 0;    // the first it no longer holds for
  int offset = 0;
  bool daylightSaving = false;
};
thread_local KnownSpan knownSpan;

long long secondsOf(date::sys_seconds instant) { return instant.time_since_epoch().count(); }

}  // namespace

std::optional<TimeZone::Info> TimeZone::info(long long unixSeconds) const {
  if (zone_ == nullptr) return Info{fixedOffset_, false};
  if (knownSpan.zone == zone_ && unixSeconds >= knownSpan.begin && unixSeconds < knownSpan.end) {
    return Info{knownSpan.offset, knownSpan.daylightSaving};
  }
  try {
    if (tail_ && unixSeconds >= tail_->lastTransition) {
      const auto info = tail_->rule.get_info(sysSeconds(unixSeconds));
      // Without a daylight-saving part the rule leaves `save` unset.
      const Info answer{static_cast<int>(info.offset.count()),
                        tail_->observesDaylightSaving && info.save != std::chrono::minutes{0}};
      knownSpan = {zone_, std::max(secondsOf(info.begin), tail_->lastTransition), secondsOf(info.end),
                   answer.offset, answer.daylightSaving};
      return answer;
    }
    const auto info = zone_->get_info(sysSeconds(unixSeconds));
    const Info answer{static_cast<int>(info.offset.count()), info.save != std::chrono::minutes{0}};
    // Past the file's last transition the rule answers instead.
    const long long end = tail_ ? std::min(secondsOf(info.end), tail_->lastTransition) : secondsOf(info.end);
    knownSpan = {zone_, secondsOf(info.begin), end, answer.offset, answer.daylightSaving};
    return answer;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<int> TimeZone::offset(Time instant) const {
  const auto parts = split(instant);
  if (!parts) return std::nullopt;
  const auto found = info(parts->unixSeconds);
  if (!found) return std::nullopt;
  return found->offset;
}

bool TimeZone::isDaylightSavingTime(Time instant) const {
  const auto parts = split(instant);
  if (!parts) return false;
  const auto found = info(parts->unixSeconds);
  return found && found->daylightSaving;
}

std::optional<LocalDateTime> TimeZone::localDateTime(Time instant) const {
  const auto parts = split(instant);
  if (!parts) return std::nullopt;
  const auto found = info(parts->unixSeconds);
  if (!found) return std::nullopt;
  const long long local = parts->unixSeconds + found->offset;
  const long long days = floorDivide(local, 86400);
  const auto secondOfDay = static_cast<int>(local - days * 86400);
  // The date of the local day asked about last, per thread: a run of
  // instants close together (a batch of activities) falls on few days.
  thread_local std::optional<std::pair<long long, CivilDate>> lastDay;
  if (!lastDay || lastDay->first != days) lastDay.emplace(days, civilFromDays(days));
  const CivilDate& date = lastDay->second;
  return LocalDateTime{date.year,         static_cast<int>(date.month), static_cast<int>(date.day),
                       secondOfDay / 3600, secondOfDay / 60 % 60,        secondOfDay % 60,
                       parts->fraction};
}

std::optional<TimeZone::Reading> TimeZone::read(const LocalDateTime& local) const {
  const auto seconds = localSeconds(local);
  if (!seconds) return std::nullopt;
  if (zone_ == nullptr) {
    const long long reading = *seconds - fixedOffset_;
    return Reading{reading, reading, LocalTimeKind::unique};
  }
  try {
    // Local times two days past the last transition are surely past it.
    const date::local_seconds asked{std::chrono::seconds{*seconds}};
    const auto info = tail_ && *seconds - 2 * 86400 >= tail_->lastTransition ? tail_->rule.get_info(asked)
                                                                              : zone_->get_info(asked);
    const long long first = *seconds - info.first.offset.count();
    switch (info.result) {
      case date::local_info::unique:
        return Reading{first, first, LocalTimeKind::unique};
      case date::local_info::nonexistent:
      case date::local_info::ambiguous: {
        const long long second = *seconds - info.second.offset.count();
        return Reading{std::min(first, second), std::max(first, second),
                       info.result == date::local_info::nonexistent ? LocalTimeKind::skipped
                                                                    : LocalTimeKind::repeated};
      }
    }
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<Time> TimeZone::instant(const LocalDateTime& local, LocalTimeChoice choice) const {
  if (!std::isfinite(local.fraction)) return std::nullopt;
  const auto reading = read(local);
  if (!reading) return std::nullopt;
  switch (choice) {
    case LocalTimeChoice::earlier:
      return instantOf(reading->first, local.fraction);
    case LocalTimeChoice::later:
      return instantOf(reading->second, local.fraction);
  }
  return std::nullopt;
}

std::optional<LocalTimeKind> TimeZone::kind(const LocalDateTime& local) const {
  const auto reading = read(local);
  if (!reading) return std::nullopt;
  return reading->kind;
}

}  // namespace vessamire
