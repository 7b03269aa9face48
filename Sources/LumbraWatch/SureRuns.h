// Which process is which session's run by what the run itself holds, not
// where it works: a report naming its process, a process holding the
// session's transcript (or another file named by its id) open, Claude
// Code's own records of it, a command line naming it by a whole argument.
// Such a process is that session's run and no other's. `codex exec` holds
// its rollout and a lock named by the session's id while it works, Claude
// Code a folder of the session's tasks; pi and OpenCode hold nothing of a
// session, and are told apart by nothing here.
//
//   look.held = SureRuns::heldFiles(shown, agents, holds);
//   for (const auto& [id, process] : SureRuns::of(shown, look, agents, reported)) tie(id, process);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Awareness/AgentProcessMatcher.h"
#include "Awareness/ProcessReference.h"
#include "Jump/RunningProcess.h"
#include "SessionAgents.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch::SureRuns {

// One look at the machine's agents: the table, the sessions Claude Code's
// records name by pid, and the files each agent holds open by pid.
struct Look {
  ProcessTable table;
  AgentProcessMatcher::SessionOfAgent known;
  std::map<int32_t, std::vector<std::string>> held;
};

// What one process holds open.
using Holds = std::function<std::vector<std::string>(int32_t pid)>;

// The files the agents of the sessions' kinds hold open, by pid (agents
// holding none left out), for `look.held`: only agents are asked, and only
// of the kinds that run where their sessions work.
[[nodiscard]] std::map<int32_t, std::vector<std::string>> heldFiles(const std::vector<AgentSession>& sessions,
                                                                  SessionAgents& agents, const Holds& holds);

// A session's reported process, when its hooks named one that counts.
using Reported = std::function<std::optional<ProcessReference>(const std::string& sessionID)>;

// Each session's run where something it holds says so, keyed by session
// id, in this order: the report, a process holding a file named by the
// session's id (the agent of its kind it runs under: Codex's launcher for
// its program), Claude Code's records, a command line naming it. Where two
// processes hold files of one session, neither is sure. Sessions with none
// have no entry.
[[nodiscard]] std::map<std::string, ProcessReference> of(const std::vector<AgentSession>& sessions, const Look& look,
                                                         SessionAgents& agents, const Reported& reported);

}  // namespace vessamire::watch::SureRuns
