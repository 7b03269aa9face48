/*
 * Filters activities by time, type and known agent, then turns first sightings into event counts.
 * The two identifier sets outlive each call, so a repeat in a later batch adds nothing while it is
 * still remembered.
 */
#include "Analytics/AnalyticsActivityTally.h"

#include <variant>

namespace vessamire {

bool AnalyticsActivityTally::remember(std::unordered_set<std::string>& ids, const std::string& id) const {
  if (ids.contains(id)) return false;
  // Only a new identifier can empty the set: with a limit of 4000, the 4001st distinct one leaves
  // a set of size one.
  if (ids.size() >= limits_.remembered) ids.clear();
  ids.insert(id);
  return true;
}

AnalyticsCounts AnalyticsActivityTally::count(const std::vector<AgentActivity>& activities, const KindLookup& kind) {
  AnalyticsCounts counts;
  for (const auto& activity : activities) {
    // A NaN stamp is not "at or after the launch" either.
    if (!(activity.timestamp >= launchedAt_)) continue;
    if (std::holds_alternative<events::SubAgentUpdated>(activity.event)) continue;
    const auto agent = kind ? kind(activity.sessionID) : std::nullopt;
    if (!agent) continue;
    // The session counts on whatever activity gets this far, even one that is neither a question
    // nor a finished turn.
    if (remember(sessions_, activity.sessionID)) ++counts[AnalyticsEvent::SessionSeen{*agent}];
    if (std::holds_alternative<events::WaitingForUser>(activity.event)) {
      if (remember(activities_, activity.id)) ++counts[AnalyticsEvent::QuestionShown{*agent}];
    } else if (std::holds_alternative<events::TurnCompleted>(activity.event)) {
      if (remember(activities_, activity.id)) ++counts[AnalyticsEvent::TurnFinished{*agent}];
    }
  }
  return counts;
}

}  // namespace vessamire
