#include "Terminal/PaneMatcher.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/PathComponents.h"
#include "Jump/AgentProcess.h"
#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"

namespace vessamire::PaneMatcher {

const std::set<std::string, std::less<>>& shells() {
  static const std::set<std::string, std::less<>> names{"sh",  "bash", "zsh",  "fish", "dash",   "ksh",  "tcsh",
                                                        "csh", "nu",   "pwsh", "xonsh", "elvish", "login"};
  return names;
}

namespace {

// One agent process of the table, with the pane that hosts it.
struct Agent {
  const RunningProcess* process = nullptr;
  AgentKind kind = AgentKind::claudeCode;
  const HostedPane* pane = nullptr;
  // The native ids of live sessions that its arguments after the first
  // name: it was started for them.
  std::vector<std::string_view> namedSessions;
};

// True when an argument after the first (the program itself is never
// looked at) names the native id.
bool commandLineNames(const RunningProcess& process, std::string_view native) {
  const auto& arguments = process.arguments;
  return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                     [&](const std::string& argument) { return argumentNamesSession(argument, native); });
}

std::optional<AgentKind> agentKind(const RunningProcess& process) {
  for (const AgentKind kind : allCases<AgentKind>()) {
    if (JumpResolver::isAgent(process, kind)) return kind;
  }
  return std::nullopt;
}

// The agents of the table in table order (see the header).
std::vector<Agent> agentsOf(const ProcessTable& table, const std::vector<HostedPane>& panes) {
  std::unordered_map<int32_t, const RunningProcess*> byPID;
  for (const auto& process : table.processes) byPID.try_emplace(process.pid, &process);
  std::unordered_map<int32_t, const HostedPane*> paneOf;
  for (const auto& pane : panes) {
    if (pane.foregroundPIDs) {
      for (const int32_t pid : *pane.foregroundPIDs) paneOf.try_emplace(pid, &pane);
    }
    if (pane.rootPID) paneOf.try_emplace(*pane.rootPID, &pane);
  }

  std::vector<Agent> agents;
  for (const auto& process : table.processes) {
    const auto kind = agentKind(process);
    if (!kind) continue;
    const auto parent = byPID.find(process.parentPID);
    if (parent != byPID.end() && JumpResolver::isAgent(*parent->second, *kind)) continue;

    const HostedPane* pane = nullptr;
    std::unordered_set<int32_t> visited;
    for (const RunningProcess* current = &process; current && current->pid >= 2 && visited.insert(current->pid).second;) {
      if (const auto found = paneOf.find(current->pid); found != paneOf.end()) {
        pane = found->second;
        break;
      }
      const auto next = byPID.find(current->parentPID);
      current = next == byPID.end() ? nullptr : next->second;
    }
    if (!pane && JumpResolver::isBackgroundWorker(process, *kind, table)) continue;
    agents.push_back(Agent{&process, *kind, pane});
  }
  return agents;
}

// Whether a foreground command names the agent's own process: by the
// table's name for it (its executable) or by the last component of its
// argv[0], which is what tmux shows (an agent run by a runtime may set its
// title there, as Claude Code under node shows "claude"). Any other
// program in front (a shell, cat, an editor, a pager) would read the
// answer instead of the agent.
bool namesAgent(std::string_view command, const RunningProcess& agent) {
  if (command.empty()) return false;
  if (command == agent.name) return true;
  if (agent.arguments.empty()) return false;
  const auto program = pathComponents(agent.arguments.front());
  return !program.empty() && command == program.back();
}

bool isInForeground(const HostedPane& pane, const RunningProcess& agent) {
  if (pane.foregroundPIDs) return std::ranges::find(*pane.foregroundPIDs, agent.pid) != pane.foregroundPIDs->end();
  if (pane.foregroundCommand) return namesAgent(*pane.foregroundCommand, agent);
  return false;
}

Placement placement(const Agent& agent, HostedTarget::Evidence evidence) {
  if (!agent.pane) return {PaneMatch::notHosted(), *agent.process};
  return {PaneMatch::hosted(HostedTarget{.pane = *agent.pane,
                                         .agentPID = agent.process->pid,
                                         .agentStartedAt = agent.process->startedAt,
                                         .evidence = evidence,
                                         .isInForeground = isInForeground(*agent.pane, *agent.process)}),
          *agent.process};
}

Placement unplaced(PaneMatch match) { return {std::move(match), std::nullopt}; }

// One session's claim on one agent process.
struct Claim {
  const AgentSession* session = nullptr;
  HostedTarget::Evidence evidence = HostedTarget::Evidence::onlyCandidate;

  // Larger is stronger: the session began with or after the process, is
  // busy, was reported, was active more recently.
  std::array<double, 4> rank(const RunningProcess& process) const {
    const bool startedWithProcess = process.startedAt && session->startedAt >= *process.startedAt;
    const bool busy = session->status == SessionStatus::working || session->status == SessionStatus::waitingForUser;
    return {startedWithProcess ? 1.0 : 0.0, busy ? 1.0 : 0.0, evidence == HostedTarget::Evidence::reported ? 1.0 : 0.0,
            TimeBase::toUnixSeconds(session->lastActivityAt)};
  }
};

// What one session's search gave: a placement at once, a claim on a pid,
// or nothing to place (only when a claim was filed).
struct Finding {
  std::optional<Placement> placed;
  std::optional<std::pair<int32_t, HostedTarget::Evidence>> claim;
};

Finding byDirectory(const AgentSession& session, std::string_view native, const std::vector<const Agent*>& ofKind,
                    const SessionOfAgent& sessionOfAgent, const std::set<std::string, std::less<>>& liveNativeIDs) {
  const auto directory =
      session.workingDirectory ? pathComponents(*session.workingDirectory) : std::vector<std::string_view>{};
  if (directory.empty()) return {unplaced(PaneMatch::none()), std::nullopt};
  std::vector<const Agent*> exact;
  std::vector<const Agent*> nested;
  for (const Agent* agent : ofKind) {
    // A pane that reports a session id speaks for another session, and so
    // does a command line that names another live session's id: a session
    // whose own agent is gone must not take a stranger in its folder.
    if (agent->pane && agent->pane->reportedSessionID) continue;
    if (std::ranges::any_of(agent->namedSessions, [&](std::string_view id) { return id != native; })) continue;
    const auto& started = agent->process->startedAt;
    if (started && *started > session.lastActivityAt) continue;
    if (!agent->process->workingDirectory) continue;
    const auto own = pathComponents(*agent->process->workingDirectory);
    if (own == directory) {
      exact.push_back(agent);
      continue;
    }
    const bool isNested = startsWithComponents(own, directory) || startsWithComponents(directory, own);
    if (std::min(own.size(), directory.size()) >= 3 && isNested) {
      nested.push_back(agent);
    }
  }
  std::vector<const Agent*> chosen = exact.empty() ? nested : exact;
  if (chosen.size() >= 2) {
    // Agents the caller knows to run another live session step aside.
    std::vector<const Agent*> free;
    for (const Agent* agent : chosen) {
      const auto known = sessionOfAgent.find(agent->process->pid);
      if (known == sessionOfAgent.end() || !liveNativeIDs.contains(known->second)) free.push_back(agent);
    }
    if (free.size() == 1) chosen = free;
  }
  if (chosen.empty()) return {unplaced(PaneMatch::none()), std::nullopt};
  if (chosen.size() >= 2) return {unplaced(PaneMatch::ambiguous()), std::nullopt};
  return {std::nullopt, std::pair{chosen.front()->process->pid, HostedTarget::Evidence::onlyCandidate}};
}

Finding find(const AgentSession& session, const std::string& native, const std::vector<const Agent*>& ofKind,
             const SessionOfAgent& sessionOfAgent, const std::set<std::string, std::less<>>& liveNativeIDs) {
  if (!native.empty() && !ofKind.empty()) {
    for (const Agent* agent : ofKind) {
      if (!agent->pane) continue;
      const auto& pane = *agent->pane;
      if (pane.reportedSessionID == native ||
          (pane.reportedSessionPath && pathNamesSession(*pane.reportedSessionPath, native))) {
        return {placement(*agent, HostedTarget::Evidence::reported), std::nullopt};
      }
    }
    if (!sessionOfAgent.empty()) {
      for (const Agent* agent : ofKind) {
        const auto known = sessionOfAgent.find(agent->process->pid);
        if (known != sessionOfAgent.end() && known->second == native) {
          return {std::nullopt, std::pair{agent->process->pid, HostedTarget::Evidence::reported}};
        }
      }
    }
    std::vector<const Agent*> named;
    for (const Agent* agent : ofKind) {
      // A live session's id: the agent's command line was read once for all of them.
      if (std::ranges::find(agent->namedSessions, native) != agent->namedSessions.end()) named.push_back(agent);
    }
    if (named.size() == 1) return {std::nullopt, std::pair{named.front()->process->pid, HostedTarget::Evidence::commandLine}};
    if (named.size() >= 2) return {unplaced(PaneMatch::ambiguous()), std::nullopt};
  }
  return byDirectory(session, native, ofKind, sessionOfAgent, liveNativeIDs);
}

}  // namespace

std::map<std::string, Placement> place(const std::vector<AgentSession>& sessions, const std::vector<HostedPane>& panes,
                                       const ProcessTable& table, const SessionOfAgent& sessionOfAgent) {
  std::vector<Agent> agents = agentsOf(table, panes);
  std::vector<const AgentSession*> live;
  std::set<std::string, std::less<>> liveNativeIDs;
  for (const auto& session : sessions) {
    if (session.status == SessionStatus::ended) continue;
    live.push_back(&session);
    liveNativeIDs.insert(nativeSessionID(session.id));
  }
  for (Agent& agent : agents) {
    for (const std::string& id : liveNativeIDs) {
      if (commandLineNames(*agent.process, id)) agent.namedSessions.push_back(id);
    }
  }

  std::map<std::string, Placement> placements;
  std::map<int32_t, std::vector<Claim>> claims;
  for (const AgentSession* session : live) {
    std::vector<const Agent*> ofKind;
    for (const auto& agent : agents) {
      if (agent.kind == session->kind) ofKind.push_back(&agent);
    }
    Finding found = find(*session, nativeSessionID(session->id), ofKind, sessionOfAgent, liveNativeIDs);
    if (found.placed) placements.insert_or_assign(session->id, std::move(*found.placed));
    if (found.claim) claims[found.claim->first].push_back(Claim{session, found.claim->second});
  }

  for (const auto& [pid, contenders] : claims) {
    const auto agent = std::ranges::find_if(agents, [pid](const Agent& a) { return a.process->pid == pid; });
    const RunningProcess& process = *agent->process;
    const Claim* winner = &contenders.front();
    for (const Claim& claim : contenders) {
      const auto best = winner->rank(process);
      const auto rank = claim.rank(process);
      if (best < rank || (best == rank && claim.session->id < winner->session->id)) winner = &claim;
    }
    for (const Claim& claim : contenders) {
      placements.insert_or_assign(claim.session->id,
                                  &claim == winner ? placement(*agent, claim.evidence) : unplaced(PaneMatch::none()));
    }
  }
  return placements;
}

std::map<std::string, PaneMatch> match(const std::vector<AgentSession>& sessions, const std::vector<HostedPane>& panes,
                                       const ProcessTable& table, const SessionOfAgent& sessionOfAgent) {
  std::map<std::string, PaneMatch> matches;
  for (auto& [id, placed] : place(sessions, panes, table, sessionOfAgent)) matches.emplace(id, std::move(placed.match));
  return matches;
}

std::set<std::string> blockedSessionIDs(const std::map<std::string, PaneMatch>& matches) {
  std::set<std::string> blocked;
  for (const auto& [id, match] : matches) {
    const HostedTarget* target = match.target();
    if (target && target->pane.state == HostedAgentState::blocked) blocked.insert(id);
  }
  return blocked;
}

std::vector<AgentSession> presenting(std::vector<AgentSession> sessions, const std::set<std::string>& blocked) {
  if (blocked.empty()) return sessions;
  for (auto& session : sessions) {
    const bool settled = session.status == SessionStatus::working || session.status == SessionStatus::idle;
    if (settled && blocked.contains(session.id)) session.status = SessionStatus::waitingForUser;
  }
  return sessions;
}

}  // namespace vessamire::PaneMatcher
