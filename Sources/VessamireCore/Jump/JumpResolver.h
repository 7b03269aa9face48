// Jump resolution: which GUI application hosts the agent process of one
// session, found in a snapshot of the machine's processes. The agent
// processes of the session's kind are ranked (names the session, runs in
// its exact directory, has a host application, started before the
// session's last activity, started later, larger pid; earlier in the table
// on a full tie), and the best one's host is reached by walking up its
// parents to a GUI application or, for an agent under a multiplexer server
// that no application owns, to the application of the latest attached
// client of that multiplexer. Everything is a pure function of its
// arguments; nothing reads the clock or the system.
//
//   const auto resolution = JumpResolver::resolve(session, table, knownSessionOfPID);
//   if (const auto* failure = resolution.failure()) card.hint = failure->hint();
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Jump/AgentProcess.h"
#include "Jump/JumpTarget.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"

namespace vessamire::JumpResolver {

// Native session ids by pid, as the host knows them (for Claude Code from
// its per-process session records). They override what arguments say.
using SessionOfAgent = std::map<int32_t, std::string>;

// Names whose chain ends without an owner worth naming ("sh", "bash", ...,
// "login", "sudo", "env", "launchd": 18 names).
const std::set<std::string, std::less<>>& shells();
// "tmux", "herdr", "screen", "zellij".
const std::set<std::string, std::less<>>& multiplexers();

// The session's application target, or the reason there is none.
// `sessionOfAgent` may be empty; the callers inside the library pass on
// what their own callers know (ClaudeSessionRecords). Pure and total.
[[nodiscard]] JumpResolution resolve(const AgentSession& session, const ProcessTable& table,
                                     const SessionOfAgent& sessionOfAgent = {});

// True when the process is an agent of `kind`, the kind has a background
// application (Cursor), and the process lives outside any terminal and
// application: one of that application's own workers. False for every
// other kind.
[[nodiscard]] bool isBackgroundWorker(const RunningProcess& process, AgentKind kind, const ProcessTable& table);

// The session id an agent's arguments (argv[0] first) name for `kind`:
// the value after one of the kind's session options ("--resume ID", also
// "--resume=ID" except for Codex, whose "resume" is a subcommand), read
// before any "--". None for Grok Bot and Warp, and for a Claude Code
// process that forks its session ("--fork-session").
std::optional<std::string> sessionID(const std::vector<std::string>& arguments, AgentKind kind);

}  // namespace vessamire::JumpResolver
