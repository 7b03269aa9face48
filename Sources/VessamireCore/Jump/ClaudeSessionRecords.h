// The sessions Claude Code's own records name for the Claude Code agents of
// a process table: for each such process, its record in the sessions
// folder (see ClaudeSessionRecord.h), checked against the process's pid
// and start time. The result is the `sessionOfAgent` map that placement
// takes (JumpResolver::resolve, PaneMatcher::place, SessionHosts::find,
// AgentProcessMatcher::match): with it, two Claude Code sessions in one
// folder each find their own agent instead of being ambiguous. A record
// that is missing, unreadable, too large, or left by an earlier process
// with the same pid gives no pair; nothing fails.
//
//   const auto directory = ClaudeSessionRecord::directory(environment, home);
//   const auto known = ClaudeSessionRecords::sessionOfAgent(table, directory);
//   const auto placements = PaneMatcher::place(sessions, panes, table, known);
#pragma once

#include <string>

#include "Jump/JumpResolver.h"
#include "Jump/RunningProcess.h"

namespace vessamire::ClaudeSessionRecords {

// Native session ids by pid, read from `directory` (the sessions folder).
[[nodiscard]] JumpResolver::SessionOfAgent sessionOfAgent(const ProcessTable& table, const std::string& directory);

}  // namespace vessamire::ClaudeSessionRecords
