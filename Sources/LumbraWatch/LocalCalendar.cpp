/*
 * Builds the calendar from the first time zone that can be found, trying the environment, then the
 * system's link, then UTC.
 */
#include "LocalCalendar.h"

#include "Platform/FileReplacement.h"

namespace vessamire::watch {

namespace {

std::optional<TimeZone> zoneNamed(std::string name) {
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  if (name.empty()) return std::nullopt;
  auto zone = TimeZone::named(name);
  if (!zone) return std::nullopt;
  return std::move(zone.value());
}

std::optional<TimeZone> systemZone() {
  const auto target = platform::resolvingSymbolicLinks("/etc/localtime");
  if (!target) return std::nullopt;
  constexpr std::string_view marker = "/zoneinfo/";
  // The zone's name is what follows the marker: "/usr/share/zoneinfo/Europe/Paris" gives
  // "Europe/Paris".
  const size_t at = target.value().find(marker);
  if (at == std::string::npos) return std::nullopt;
  return zoneNamed(target.value().substr(at + marker.size()));
}

}  // namespace

Calendar localCalendar(const Environment& environment) {
  std::optional<TimeZone> zone;
  if (const auto name = nonEmptyValue(environment, "TZ")) zone = zoneNamed(*name);
  // Also reached when TZ is set but names no zone that can be loaded.
  if (!zone) zone = systemZone();
  return Calendar(zone.value_or(TimeZone::utc()), WeekendRule::saturdayAndSunday());
}

}  // namespace vessamire::watch
