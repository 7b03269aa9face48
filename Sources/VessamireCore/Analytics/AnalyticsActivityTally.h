// Turns the agent activities of one run of the app into counts of three
// analytics events: a session seen, a question shown and a turn finished.
// Each session and each activity counts once per run, remembered in sets of
// at most 4,000 identifiers (a full set is emptied before the next new
// identifier goes in, so after that an old identifier counts again). Never
// persisted: the app builds one at launch and keeps it.
//
//   AnalyticsActivityTally tally(launchedAt);
//   client.record(tally.count(activities, [&](const std::string& id) { return kindOf(id); }), now);
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Analytics/AnalyticsEvent.h"
#include "Foundation/Time.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

class AnalyticsActivityTally {
 public:
  struct Limits {
    size_t remembered = 4000;
    static const Limits standard;
  };

  // The agent kind of a session identifier, or none.
  using KindLookup = std::function<std::optional<AgentKind>(const std::string& sessionID)>;

  explicit AnalyticsActivityTally(Time launchedAt, Limits limits = Limits::standard)
      : launchedAt_(launchedAt), limits_(limits) {}

  // Counts the activities in order; only events with a count of at least 1
  // are in the result. Activities stamped before the launch (or without a
  // comparable time), sub-agent updates and those of sessions `kind` does not
  // know count for nothing.
  [[nodiscard]] AnalyticsCounts count(const std::vector<AgentActivity>& activities, const KindLookup& kind);

  Time launchedAt() const { return launchedAt_; }
  size_t rememberedSessions() const { return sessions_.size(); }
  size_t rememberedActivities() const { return activities_.size(); }

 private:
  // Whether the identifier was new; empties a full set first.
  bool remember(std::unordered_set<std::string>& ids, const std::string& id) const;

  Time launchedAt_;
  Limits limits_;
  std::unordered_set<std::string> sessions_;
  std::unordered_set<std::string> activities_;  // questions shown and turns finished share it
};

inline const AnalyticsActivityTally::Limits AnalyticsActivityTally::Limits::standard{};

}  // namespace vessamire
