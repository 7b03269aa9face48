// What the agent panel shows at one moment: one row per session still worth
// showing (display status, title, detail, relative time, a short listing of
// its sub-agents), the rows grouped by project, and a one-line summary.
// Recomputed from scratch from the registry's sessions and a `now`; keeps no
// state and does no I/O. Odd times (NaN, infinities) give a defined result.
//
//   AgentPanelModel panel(registry.sessions(), now);
//   panel.summary.text();  // "2 waiting · 1 working"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Agents/AgentCompanion.h"
#include "Agents/AgentPanelStatus.h"
#include "Agents/AttentionQueue.h"
#include "Foundation/Time.h"
#include "Sessions/AgentQuestion.h"
#include "Sessions/AgentSession.h"
#include "Sessions/SubAgent.h"

namespace vessamire {

class AgentPanelModel {
 public:
  using Status = AgentPanelStatus;

  struct Thresholds {
    double idleAfter = 600;          // a working session this quiet is shown idle
    double expiresAfter = 3600;      // a session not ended this quiet gets no row
    double endedExpiresAfter = 120;  // an ended session is shown this long
    static const Thresholds standard;
    bool operator==(const Thresholds&) const = default;
  };

  struct SubAgentRow {
    std::string id;
    std::string label;  // the sub-agent's label, or "Sub-agent" when absent or empty
    SubAgent::Status status = SubAgent::Status::working;
    Time lastActivityAt = 0;
    std::string relativeTime;
    bool operator==(const SubAgentRow&) const = default;
  };

  struct SubAgents {
    static constexpr std::string_view fallbackLabel = "Sub-agent";

    long total = 0;            // all sub-agents of the session, shown or not
    long working = 0;          // working ones among the current ones
    std::vector<SubAgentRow> listed;
    long unlisted = 0;         // current rows left out of `listed`
    long unlistedWorking = 0;  // working rows among those
    std::vector<std::string> workingIDs;  // by start time, then list order

    // "4 sub-agents, 1 working".
    std::string countText() const;
    // "+2 more working", "+3 more, 1 working", "+2 more finished"; none
    // when nothing is left out.
    std::optional<std::string> overflowText() const;
    bool operator==(const SubAgents&) const = default;
  };

  struct Row {
    std::string id;
    AgentKind kind = AgentKind::claudeCode;
    // The project name, else the title (even empty), else the agent's name.
    std::string title;
    Status status = Status::working;
    std::optional<std::string> detail;  // the last activity summary, when not empty
    Time lastActivityAt = 0;
    std::string relativeTime;
    std::optional<SubAgents> subAgents;  // none when the session has no sub-agents
    std::optional<ActivityKind> activity;
    std::optional<AgentQuestion> question;  // only on waiting rows

    AgentCompanion companion() const { return AgentCompanion(kind, status); }
    bool operator==(const Row&) const = default;
  };

  // Rows sharing a title; ordered like the rows, never empty.
  struct Group {
    std::string id;
    std::vector<Row> rows;

    // The status of the first (most urgent) row.
    Status status() const { return rows.front().status; }
    // False when the first row waits or works; else true unless a row has
    // a working sub-agent.
    bool isQuiet() const;
    bool operator==(const Group&) const = default;
  };

  // Counts of rows by status; ended rows are not counted.
  struct Summary {
    long working = 0;
    long waiting = 0;
    long idle = 0;

    bool hasWaiting() const { return waiting > 0; }
    // "2 waiting · 1 working"; idle only when nothing waits or works; none
    // when every count is 0.
    std::optional<std::string> text() const;
    bool operator==(const Summary&) const = default;
  };

  static constexpr long subAgentRowLimit = 3;

  AgentPanelModel(const std::vector<AgentSession>& sessions, Time now,
                  const Thresholds& thresholds = Thresholds::standard,
                  const SubAgent::Thresholds& subAgentThresholds = SubAgent::Thresholds::standard,
                  long subAgentRowLimit = AgentPanelModel::subAgentRowLimit);

  // The model of no sessions.
  static const AgentPanelModel& empty();

  // None when the session gets no row.
  static std::optional<Status> status(const AgentSession& session, Time now,
                                      const Thresholds& thresholds = Thresholds::standard);
  // "now", "42s", "3m", "5h", "2d" for the whole seconds from `from` to `to`
  // (a negative or NaN span reads "now").
  static std::string relativeTime(Time from, Time to);
  // None when there are no sub-agents at all; a negative limit lists none.
  static std::optional<SubAgents> subAgents(const std::vector<SubAgent>& subAgents, Time now,
                                            const SubAgent::Thresholds& thresholds, long limit);

  std::vector<Row> rows;
  std::vector<Group> groups;
  Summary summary;

  // The waiting rows, oldest activity first.
  AttentionQueue attentionQueue() const;
  // The lead row: the most recent waiting row, else working, idle, ended;
  // its companion, status and agent. None when there are no rows.
  std::optional<AgentCompanion> leadCompanion() const;
  std::optional<Status> leadStatus() const;
  std::optional<AgentKind> leadKind() const;

  bool operator==(const AgentPanelModel&) const = default;

 private:
  const Row* leadRow() const;
};

inline const AgentPanelModel::Thresholds AgentPanelModel::Thresholds::standard{};

}  // namespace vessamire
