// What the app shows of the agents' subscription limits: for each readable
// agent that was asked for (Claude Code, then Codex) a harness of meters,
// one per rate-limit window, shortest first, each with its names, a whole
// percentage, a level of concern and a sentence saying when the window
// resets. Pure values: the time, the zone and the locale are handed in.
//
//   UsageLimits limits(reader.poll(), UsageLimits::kinds(sessions, now), now, zone, "en_US");
//   for (const auto& harness : limits.reported()) ...
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/TimeZone.h"
#include "Sessions/AgentKind.h"
#include "Stats/SubscriptionUsageReader.h"

namespace vessamire {

struct AgentSession;

struct UsageLimits {
  enum class Level { calm, near, high, unknown };

  struct Meter {
    long long id = 0;            // the window's length in minutes
    std::string label;           // "5h", "Week", "2h", "90m"
    std::string name;            // "5-hour", "Weekly", "90-minute"
    std::optional<int> percent;  // none once the window has reset
    Level level = Level::unknown;
    std::string reset;           // from `resetText`

    // `percent` / 100; 0 without a percent.
    double fraction() const;
    // "5-hour limit 42 percent used, resets in 2h 5m"; without a percent
    // "Weekly limit reset since last report".
    std::string spokenText() const;
    bool operator==(const Meter&) const = default;
  };

  struct Harness {
    AgentKind kind = AgentKind::claudeCode;
    std::optional<std::string> plan;
    std::vector<Meter> meters;
    std::optional<Time> observedAt;  // none without a reading
    bool operator==(const Harness&) const = default;
  };

  struct Thresholds {
    double near;  // percent used from which a window is `near`
    double high;  // and `high`
    static const Thresholds standard;
  };

  static constexpr double recentWindow = 86400;
  static const std::set<AgentKind> readable;

  std::vector<Harness> harnesses;

  UsageLimits() = default;
  // The harnesses of the agents in `kinds` that are readable, in the
  // agents' declared order; an agent without a reading gets a harness
  // without meters. A percentage that is NaN counts as a reset window; one
  // outside 0 to 100 is clamped there.
  UsageLimits(const SubscriptionUsageReader::Snapshot& snapshot, const std::set<AgentKind>& kinds, Time now,
              const TimeZone& zone, std::string_view locale, const Thresholds& thresholds = Thresholds::standard);

  // The harnesses with at least one meter, in order.
  std::vector<Harness> reported() const;

  // The agents of the sessions last active less than `recentWindow` before
  // `now` (a last activity in the future counts).
  static std::set<AgentKind> kinds(const std::vector<AgentSession>& sessions, Time now);

  // "reset since last report" when `resetsAt` is not after `now`; "resets in
  // 7m", "resets in 2h 5m" or "resets in 3h" up to a day ahead (minutes
  // rounded up); beyond, "resets " and the reset's abbreviated weekday, hour
  // and minute in `zone`, formatted for `locale`, with the day and
  // abbreviated month added from a week ahead. When the zone has no local
  // fields for the date, the hours form goes on ("resets in 30h").
  static std::string resetText(Time resetsAt, Time now, const TimeZone& zone, std::string_view locale);

  bool operator==(const UsageLimits&) const = default;
};

}  // namespace vessamire
