// The agents table: one row per known agent session with its agent, project,
// title, status, times, earned milestones and, while it waits, its question;
// filtered by status and agent, sorted, with the counts that label the
// filter's choices. Built in one call from the sessions and the time handed
// in; keeps nothing between builds and never fails.
//
//   AgentRoster table(sessions, earnings, now, {{AgentPanelStatus::waiting}}, AgentRoster::Sort::status);
//   table.agentsMissingLiveReporting(installedHooks);  // why no waiting rows show
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Foundation/Enum.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Sessions/AgentQuestion.h"
#include "Sessions/AgentSession.h"
#include "Unlocks/MilestoneCounts.h"

namespace vessamire {

enum class AgentRosterSort { status, lastActivity, project };
template <>
struct EnumNames<AgentRosterSort> {
  static constexpr std::array<std::string_view, 3> names = {"status", "lastActivity", "project"};
};

class AgentRoster {
 public:
  using Status = AgentPanelStatus;
  using Thresholds = AgentPanelModel::Thresholds;
  using Sort = AgentRosterSort;

  // "Status", "Last activity", "Project".
  static std::string_view label(Sort sort);

  struct Filter {
    std::set<Status> statuses;          // empty shows every status
    std::optional<AgentKind> agent;     // none shows every agent

    static Filter all() { return {}; }
    // None for no status; the status's name for one ("Needs you");
    // "3 statuses" for several.
    std::optional<std::string> statusLabel() const;
    friend bool operator==(const Filter&, const Filter&) = default;
  };

  struct RowStatus {
    Status status = Status::working;
    bool isListedInIsland = false;
    friend bool operator==(const RowStatus&, const RowStatus&) = default;
  };

  struct Row {
    std::string id;
    AgentKind kind = AgentKind::claudeCode;
    std::optional<std::string> project;
    std::optional<std::string> title;   // none when absent or empty
    Status status = Status::working;
    bool isListedInIsland = false;
    std::optional<std::string> detail;  // the last activity summary, none when empty
    Time startedAt = 0;
    Time lastActivityAt = 0;
    std::string relativeTime;           // "now", "42s", "3m", "5h", "2d"
    MilestoneCounts earned;
    std::optional<AgentQuestion> question;  // only on waiting rows
    friend bool operator==(const Row&, const Row&) = default;
  };

  AgentRoster(const std::vector<AgentSession>& sessions, const std::map<std::string, MilestoneCounts, std::less<>>& earnings,
              Time now, const Filter& filter = Filter::all(), Sort sort = Sort::status,
              const Thresholds& thresholds = Thresholds::standard);

  // The status a session shows at `now`, and whether the island still lists
  // it. Expiry comes first: a waiting session silent for `expiresAfter` shows
  // idle and unlisted. An age that is not a number counts as old.
  static RowStatus status(const AgentSession& session, Time now, const Thresholds& thresholds = Thresholds::standard);

  // The hook-capable agents with sessions whose hooks are not installed, in
  // their list order; empty unless the table is empty and the filter also
  // asks for waiting sessions. `installed`: the agents whose
  // LifecycleHookSettings state is `installed` (Codex hooks still waiting
  // for the user's review in Codex do not report).
  std::vector<AgentKind> agentsMissingLiveReporting(const std::set<AgentKind>& installed) const;

  std::vector<Row> rows;                   // passing the filter, in sort order
  int64_t total = 0;                       // sessions handed in
  std::map<Status, int64_t> statusCounts;  // rows per status under the agent choice
  std::map<AgentKind, int64_t> agentCounts;  // rows per agent under the status choice
  Filter filter;
  std::set<AgentKind> kinds;               // agents with rows, narrowed to the chosen agent

  friend bool operator==(const AgentRoster&, const AgentRoster&) = default;
};

}  // namespace vessamire
