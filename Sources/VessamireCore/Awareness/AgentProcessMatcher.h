// The app's half of caller identification: for every agent session the app
// shows, which running process is its agent, or that several could be. The
// app stores the answer with each guardian of the room snapshot, so that
// lumbra-mcp can later find its caller by pid and start time alone.
//
// Each agent process of the table stands for itself as a bare pane, and pane
// matching ties sessions to them (by the pids the caller knows from the
// agents' own records, reported ids, command lines and directories, never
// guessing between equals). A Cursor session that pane matching cannot
// tie, and that has not ended, is resolved through jump resolution
// instead: Cursor's agents run inside its application. Pure: the sessions,
// the process table and the known pids are values.
//
//   const auto known = ClaudeSessionRecords::sessionOfAgent(table, directory);
//   for (const auto& [id, match] : AgentProcessMatcher::match(sessions, table, known))
//     occupant(id).process = match.process;
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Awareness/ProcessReference.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"

namespace vessamire::AgentProcessMatcher {

struct Match {
  // The session's agent process; none when several could be.
  std::optional<ProcessReference> process;
  bool isAmbiguous = false;

  bool operator==(const Match&) const = default;
};

// Native session ids by pid, as Claude Code's own session records give
// them (ClaudeSessionRecords::sessionOfAgent).
using SessionOfAgent = std::map<int32_t, std::string>;

// One entry per session, keyed by session id, that got a process or is
// ambiguous; a session without an entry has no known agent process.
// `sessionOfAgent` ties sessions to their agents first: without it two
// Claude Code sessions in one folder are both ambiguous.
[[nodiscard]] std::map<std::string, Match> match(const std::vector<AgentSession>& sessions, const ProcessTable& table,
                                                 const SessionOfAgent& sessionOfAgent = {});

}  // namespace vessamire::AgentProcessMatcher
