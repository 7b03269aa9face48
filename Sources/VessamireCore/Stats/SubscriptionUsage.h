// One reading of a coding agent's subscription rate limits: its windows (a
// five-hour and a weekly one, as the agent reports them), Codex's plan name
// and when the figures were observed. Readings come from two places that
// the agents write themselves: the rate-limits file that the Claude Code
// status line capture keeps, and the `token_count` events in Codex's
// rollout files. Every reader here is total: malformed or out-of-range input
// gives none (or leaves one window out), never a failure.
//
//   if (auto usage = SubscriptionUsage::claude(fileBytes, modified)) show(usage->windows);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"

namespace vessamire {

struct SubscriptionUsage {
  struct Window {
    long long minutes = 0;    // 300 for five hours, 10080 for a week
    double usedPercent = 0;   // 0 to 100
    Time resetsAt = 0;

    // "5-hour", "Weekly", else the minutes and "-minute" ("90-minute").
    std::string name() const;
    // "5h", "Week", whole hours and "h" ("2h"), else minutes and "m" ("90m").
    std::string shortName() const;
    // None once `date` is at or after `resetsAt`.
    std::optional<double> usedPercentAt(Time date) const;

    bool operator==(const Window&) const = default;
  };

  std::vector<Window> windows;      // in the source's order; never empty when built here
  std::optional<std::string> plan;  // Codex's plan type
  Time observedAt = 0;

  bool operator==(const SubscriptionUsage&) const = default;

  struct Limits {
    // How much of a rollout file's end is searched for the last reading.
    std::size_t rolloutTailBytes;
    static const Limits standard;
  };

  // Claude Code's reading from the bytes of the rate-limits file (the
  // "rate_limits" object of its status line input): "five_hour" (300
  // minutes) then "seven_day" (10080) with "used_percentage" in [0, 100] and
  // "resets_at" (Unix seconds) above 0. None when no window qualifies.
  static std::optional<SubscriptionUsage> claude(std::string_view data, Time observedAt);

  // Codex's reading from one rollout line: an "event_msg" whose payload is a
  // "token_count" with "rate_limits" ("primary" then "secondary", each with
  // a positive integer "window_minutes", "used_percent" in [0, 100] and a
  // positive "resets_at"), observed at the line's ISO 8601 "timestamp".
  static std::optional<SubscriptionUsage> codex(std::string_view line);

  // The reading of the last line that gives one within the file's final
  // `rolloutTailBytes`; none when there is none or the file cannot be read.
  static std::optional<SubscriptionUsage> lastCodexUsage(const std::string& path,
                                                         const Limits& limits = Limits::standard);
};

}  // namespace vessamire
