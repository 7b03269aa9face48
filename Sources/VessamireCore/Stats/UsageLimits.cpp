/*
 * Turns raw subscription readings into display values for the requested agents. The constructor
 * keeps the agents that are both asked for and readable, sorts a copy of each one's windows by
 * length and passes every window through the local meter helper, which in turn calls resetText for
 * the closing sentence. Nothing is shared between calls, so equal inputs give equal results.
 * Callers can take the agent set from kinds and drop the harnesses without meters through
 * reported.
 */
#include "Stats/UsageLimits.h"

#include <algorithm>
#include <cmath>

#include "Foundation/LocalDateFormat.h"
#include "Foundation/StableOrder.h"
#include "Foundation/Enum.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

const UsageLimits::Thresholds UsageLimits::Thresholds::standard{70, 90};
const std::set<AgentKind> UsageLimits::readable{AgentKind::claudeCode, AgentKind::codex};

namespace {

constexpr long long minutesPerHour = 60;
constexpr long long minutesPerDay = 1440;
constexpr long long minutesPerWeek = 10080;

UsageLimits::Meter meter(const SubscriptionUsage::Window& window, Time now, const TimeZone& zone,
                         std::string_view locale, const UsageLimits::Thresholds& thresholds) {
  UsageLimits::Meter result;
  result.id = window.minutes;
  result.label = window.shortName();
  result.name = window.name();
  const double used = window.usedPercent;
  // A passed reset makes the reading stale, so percent stays empty and level stays unknown. The
  // NaN test has to come before the clamp, which would let NaN through to the int cast below.
  if (now < window.resetsAt && !std::isnan(used)) {
    const double clamped = std::clamp(used, 0.0, 100.0);
    result.percent = static_cast<int>(std::round(clamped));
    // The level is judged on the unrounded value: with the standard thresholds 89.6 shows as 90
    // percent but is still near, not high.
    result.level = clamped >= thresholds.high   ? UsageLimits::Level::high
                   : clamped >= thresholds.near ? UsageLimits::Level::near
                                                : UsageLimits::Level::calm;
  }
  result.reset = UsageLimits::resetText(window.resetsAt, now, zone, locale);
  return result;
}

std::string hoursAndMinutes(long long minutes) {
  const long long hours = minutes / minutesPerHour;
  const long long rest = minutes % minutesPerHour;
  std::string text = "resets in " + std::to_string(hours) + "h";
  if (rest != 0) text += " " + std::to_string(rest) + "m";
  return text;
}

}  // namespace

// Works from the rounded percent, so 42.4 used gives 0.42, in step with the number shown.
double UsageLimits::Meter::fraction() const { return percent ? *percent / 100.0 : 0.0; }

std::string UsageLimits::Meter::spokenText() const {
  std::string text = name + " limit ";
  if (percent) text += std::to_string(*percent) + " percent used, ";
  return text + reset;
}

UsageLimits::UsageLimits(const SubscriptionUsageReader::Snapshot& snapshot, const std::set<AgentKind>& kinds,
                         Time now, const TimeZone& zone, std::string_view locale, const Thresholds& thresholds) {
  for (const AgentKind kind : allCases<AgentKind>()) {
    if (!kinds.contains(kind) || !readable.contains(kind)) continue;
    Harness harness;
    harness.kind = kind;
    // An agent without a reading skips this block but is still added below, with no meters and no
    // observedAt.
    if (const SubscriptionUsage* usage = snapshot[kind]) {
      harness.plan = usage->plan;
      harness.observedAt = usage->observedAt;
      std::vector<SubscriptionUsage::Window> windows = usage->windows;
      stableSort(windows, [](const auto& a, const auto& b) { return a.minutes < b.minutes; });
      for (const auto& window : windows) harness.meters.push_back(meter(window, now, zone, locale, thresholds));
    }
    harnesses.push_back(std::move(harness));
  }
}

std::vector<UsageLimits::Harness> UsageLimits::reported() const {
  std::vector<Harness> result;
  std::copy_if(harnesses.begin(), harnesses.end(), std::back_inserter(result),
               [](const Harness& harness) { return !harness.meters.empty(); });
  return result;
}

std::set<AgentKind> UsageLimits::kinds(const std::vector<AgentSession>& sessions, Time now) {
  std::set<AgentKind> result;
  for (const auto& session : sessions) {
    // A last activity later than now gives a negative difference, which passes the test too.
    if (now - session.lastActivityAt < recentWindow) result.insert(session.kind);
  }
  return result;
}

std::string UsageLimits::resetText(Time resetsAt, Time now, const TimeZone& zone, std::string_view locale) {
  const double seconds = resetsAt - now;
  // Written as a negation so that a NaN difference also ends here instead of reaching the integer
  // casts below.
  if (!(seconds > 0)) return "reset since last report";
  // Rounding up before choosing the form keeps "60m" from appearing: 3550 seconds become 60
  // minutes and read "resets in 1h".
  const double minutes = std::ceil(seconds / 60);
  if (minutes < static_cast<double>(minutesPerHour)) return "resets in " + std::to_string(static_cast<long long>(minutes)) + "m";
  if (minutes < static_cast<double>(minutesPerDay)) return hoursAndMinutes(static_cast<long long>(minutes));
  const auto local = zone.localDateTime(resetsAt);
  std::string formatted;
  // Less than a week ahead the weekday alone picks out the day; from 10080 minutes on it would be
  // ambiguous, so the date joins it.
  if (local) formatted = formatLocalDateTime(*local, locale, minutes >= minutesPerWeek ? "MMMdEEEjmm" : "EEEjmm");
  if (!formatted.empty()) return "resets " + formatted;
  // No local fields (a date beyond the zone's range, an unusable locale):
  // whole hours still say how far away the reset is.
  const double hours = std::min(std::floor(minutes / minutesPerHour), 1e15);
  // The cap keeps a huge distance within the range of long long before the cast.
  return "resets in " + std::to_string(static_cast<long long>(hours)) + "h";
}

}  // namespace vessamire
