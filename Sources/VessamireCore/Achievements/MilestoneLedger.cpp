/*
 * Files milestones into tables by day, agent, project and session, and keeps the day and session
 * tables within their limits. `record` is the live path and `seeded` replays milestones counted
 * earlier; both go through `add`, which trims at its end, so the limits hold after each milestone.
 * Only `record` sets `since` and fills `projects`, because the replay has no project to go by.
 */
#include "Achievements/MilestoneLedger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Achievements/LocalDay.h"
#include "Foundation/TimeZone.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

namespace {

// Instants as sort keys: a NaN (never in a file, but possible in memory)
// sorts as the oldest, so every ordering here stays strict.
double sortKey(Time instant) { return std::isnan(instant) ? -std::numeric_limits<double>::infinity() : instant; }

// The id breaks ties between equal instants. Ids come from map keys and are unique, so the order
// is total and the outcome does not depend on the sorting algorithm.
bool earlier(Time a, std::string_view aID, Time b, std::string_view bID) {
  const double ka = sortKey(a);
  const double kb = sortKey(b);
  if (ka != kb) return ka < kb;
  return aID < bID;
}

void addOne(std::map<std::string, MilestoneCounts, std::less<>>& table, std::string_view key, Milestone milestone) {
  auto found = table.find(key);
  if (found == table.end()) found = table.emplace(std::string(key), MilestoneCounts::zero).first;
  found->second.addOne(milestone);
}

}  // namespace

void MilestoneLedger::record(Milestone milestone, Time instant, std::optional<AgentKind> agent,
                             std::optional<std::string_view> project, std::optional<std::string_view> sessionID,
                             const TimeZone& zone, const Limits& limits) {
  // Set once, by the first recording; a later call with an earlier instant does not move it back.
  if (!since) since = instant;
  add(milestone, instant, agent, sessionID, zone, limits);
  // Projects are counted after the trim and never trimmed.
  addOne(projects, project && !project->empty() ? *project : noProjectKey, milestone);
}

void MilestoneLedger::add(Milestone milestone, Time instant, std::optional<AgentKind> agent,
                          std::optional<std::string_view> sessionID, const TimeZone& zone, const Limits& limits) {
  addOne(days, LocalDay(instant, zone).key(), milestone);
  addOne(agents, agent ? rawValue(*agent) : noAgentKey, milestone);
  if (sessionID && !sessionID->empty()) {
    auto found = sessions.find(*sessionID);
    // A new entry starts at zero counts and is then raised by the shared lines below. A session
    // that was trimmed and earns again also starts from zero.
    if (found == sessions.end()) found = sessions.emplace(std::string(*sessionID), SessionEarnings{{}, instant}).first;
    SessionEarnings& earnings = found->second;
    earnings.counts.addOne(milestone);
    // Milestones may arrive out of order, and an older one must not make the session look less
    // recent to `trim`.
    earnings.lastEarnedAt = std::max(earnings.lastEarnedAt, instant);
  }
  trim(limits);
}

// Runs after the new milestone is filed, so that milestone can itself be dropped: when `days` is
// full and a day older than all those kept is added, that day goes straight away.
void MilestoneLedger::trim(const Limits& limits) {
  // Day keys sort as texts oldest first.
  while (days.size() > limits.days) days.erase(days.begin());
  if (sessions.size() > limits.sessions) {
    // Drop the sessions that earned longest ago, the smaller id first among equals.
    std::vector<std::pair<Time, std::string_view>> order;
    order.reserve(sessions.size());
    for (const auto& [id, earnings] : sessions) order.emplace_back(earnings.lastEarnedAt, id);
    const size_t excess = sessions.size() - limits.sessions;
    const auto before = [](const auto& a, const auto& b) { return earlier(a.first, a.second, b.first, b.second); };
    // Moves the `excess` oldest sessions to the front without sorting the rest. With 503 sessions
    // and a limit of 500, `excess` is 3 and the first three are dropped. The size test above
    // ensures `excess - 1` does not go below zero.
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(excess - 1), order.end(), before);
    // The ids are copied first because `order` holds views into the map's own keys, which erasing
    // destroys.
    std::vector<std::string> doomed;
    doomed.reserve(excess);
    for (size_t i = 0; i < excess; ++i) doomed.emplace_back(order[i].second);
    for (const std::string& id : doomed) sessions.erase(id);
  }
}

MilestoneLedger MilestoneLedger::seeded(const std::map<std::string, Time, std::less<>>& countedMilestones,
                                        const TimeZone& zone, const Limits& limits) {
  std::vector<std::pair<Time, std::string_view>> entries;
  entries.reserve(countedMilestones.size());
  for (const auto& [id, instant] : countedMilestones) entries.emplace_back(instant, id);
  // Replaying oldest first makes the trimming in `add` act as it would have during live recording,
  // so the sessions that earned last remain.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return earlier(a.first, a.second, b.first, b.second); });
  MilestoneLedger ledger;
  for (const auto& [instant, id] : entries) {
    const auto milestone = ActivityOrigin::milestone(id);
    if (!milestone) continue;
    // Held in a local because the view passed to `add` points into this string.
    const auto session = ActivityOrigin::sessionID(id);
    ledger.add(*milestone, instant, ActivityOrigin::agent(id),
               session ? std::optional<std::string_view>(*session) : std::nullopt, zone, limits);
  }
  return ledger;
}

// Returns a copy and leaves the state untouched. Until a ledger is stored in the state, each call
// seeds a new one.
MilestoneLedger MilestoneLedger::current(const VessamireState& state, const TimeZone& zone) {
  if (state.ledger) return *state.ledger;
  return seeded(state.countedMilestones, zone);
}

int64_t MilestoneLedger::total() const {
  MilestoneCounts sum;
  // `add` files each milestone under exactly one day, so summing the days counts none twice.
  for (const auto& [key, counts] : days) sum = sum.adding(counts);
  return sum.total();
}

namespace ActivityOrigin {

std::optional<Milestone> milestone(std::string_view activityID) {
  const size_t hash = activityID.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  // Only the text after the last "#" counts: "a#b#c" is tested as "c". An id ending in "#" is
  // tested as empty text.
  return enumFromRaw<Milestone>(activityID.substr(hash + 1));
}

std::optional<AgentKind> agent(std::string_view id) { return agentOfID(id); }

std::optional<std::string> sessionID(std::string_view activityID) { return sessionOfActivityID(activityID); }

}  // namespace ActivityOrigin

}  // namespace vessamire
