/*
 * Finds the running process behind each agent session by lending the pane matching a set of
 * made-up panes, one for each agent process. Sessions placed in such a pane take its process, and
 * ambiguous ones are marked as such. Cursor sessions left without either answer get a second try
 * through JumpResolver. A session that no step settles has no entry in the result.
 */
#include "Awareness/AgentProcessMatcher.h"

#include <string>

#include "Jump/AgentProcess.h"
#include "Jump/JumpResolver.h"
#include "Terminal/HostedPane.h"
#include "Terminal/PaneMatcher.h"

namespace vessamire::AgentProcessMatcher {

namespace {

// A pane that stands for the bare process: it lists the process as its root
// and its only foreground process, so pane matching hosts the agent there.
HostedPane paneOf(const RunningProcess& process) {
  HostedPane pane;
  pane.host = "process";
  pane.kind = MultiplexerKind::tmux;
  // The pid as pane ID keeps the panes of different processes apart.
  pane.paneID = std::to_string(process.pid);
  pane.rootPID = process.pid;
  pane.foregroundPIDs = std::vector<int32_t>{process.pid};
  return pane;
}

}  // namespace

std::map<std::string, Match> match(const std::vector<AgentSession>& sessions, const ProcessTable& table,
                                   const SessionOfAgent& sessionOfAgent) {
  std::vector<HostedPane> panes;
  std::map<int32_t, std::optional<Time>> startOf;
  // Start times are kept for the whole table, not just for agents, because the second try below
  // looks them up by pid.
  for (const RunningProcess& process : table.processes) {
    if (JumpResolver::isAnyAgent(process)) panes.push_back(paneOf(process));
    startOf.try_emplace(process.pid, process.startedAt);  // the first entry of a pid wins
  }
  const auto placements = PaneMatcher::place(sessions, panes, table, sessionOfAgent);

  std::map<std::string, Match> matches;
  for (const AgentSession& session : sessions) {
    const auto placed = placements.find(session.id);
    if (placed != placements.end()) {
      if (const auto* target = placed->second.match.target()) {
        matches[session.id] = Match{ProcessReference::started(target->agentPID, target->agentStartedAt), false};
        continue;
      }
      if (std::holds_alternative<PaneMatch::Ambiguous>(placed->second.match.value)) {
        // Ambiguity is recorded without a process and skips the second try, so it is never
        // replaced by a single guess.
        matches[session.id] = Match{std::nullopt, true};
        continue;
      }
    }
    // Only Cursor sessions that have not ended go on from here.
    if (session.kind != AgentKind::cursor || session.status == SessionStatus::ended) continue;
    const auto resolution = JumpResolver::resolve(session, table, sessionOfAgent);
    if (const auto* target = resolution.target()) {
      const auto start = startOf.find(target->agentPID);
      // A pid without an entry in the table gives no start time, but the match is still recorded.
      const std::optional<Time> startedAt = start == startOf.end() ? std::nullopt : start->second;
      matches[session.id] = Match{ProcessReference::started(target->agentPID, startedAt), false};
    }
  }
  return matches;
}

}  // namespace vessamire::AgentProcessMatcher
