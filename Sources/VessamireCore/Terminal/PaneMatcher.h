// Pane matching: for every live agent session, the tmux or Herdr pane that
// hosts its agent process, and how sure that is.
//
// The agents are the processes of the table that pass the agent test (a
// process whose parent is an agent of the same kind does not count on its
// own; Cursor's own background workers not at all). Each is hosted by the
// pane of the nearest process, itself or an ancestor, that a pane lists as
// a foreground or root process; of two panes listing one pid the earlier
// keeps it. A session is tied to an agent of its kind by, in this order: a
// pane reporting its id (placed at once); the caller's map of known pids;
// its id standing whole in an agent's command line (never as a part of an
// argument, see SessionIdentifiers.h); or being the only agent in its
// directory that started no later than the session's last activity, where
// an agent whose pane reports a session or whose command line names
// another live session's id speaks for that session and is no candidate.
// Several sessions claiming one agent are settled by rank (began with the
// process, busy, reported, latest activity, then smallest id); the others
// get `none`. The agent is in front of a pane that lists foreground pids
// when they hold its pid, and of a pane that names only its foreground
// command when that command is the agent's own program name (the table's
// name for it, or the last component of its argv[0]); any other program
// in front would read what is typed. Everything is a pure function of its
// arguments: drivers of any kind are seen only through the HostedPane
// values they listed.
//
//   const auto known = ClaudeSessionRecords::sessionOfAgent(table, directory);
//   const auto placements = PaneMatcher::place(sessions, panes, table, known);
//   if (const auto* target = placements.at(session.id).match.target()) answerInto(target->pane);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"
#include "Terminal/HostedPane.h"
#include "Terminal/PaneMatch.h"

namespace vessamire::PaneMatcher {

struct Placement {
  PaneMatch match;
  // The chosen agent process; present exactly when `match` is hosted or
  // notHosted.
  std::optional<RunningProcess> agent;

  bool operator==(const Placement&) const = default;
};

// Native session ids by pid, as the caller knows them from elsewhere: for
// Claude Code from its own session records (ClaudeSessionRecords), without
// which two of its sessions in one folder are ambiguous.
using SessionOfAgent = std::map<int32_t, std::string>;

// The 13 shell names ("sh", "bash", "zsh", ..., "login"): a process of one
// of these names holding a terminal is a shell, not an agent.
const std::set<std::string, std::less<>>& shells();

// One placement for every session whose status is not ended, keyed by the
// session's full id; none for ended sessions. `panes` in the order the
// multiplexers listed them. Pure and total.
[[nodiscard]] std::map<std::string, Placement> place(const std::vector<AgentSession>& sessions,
                                                     const std::vector<HostedPane>& panes, const ProcessTable& table,
                                                     const SessionOfAgent& sessionOfAgent = {});

// `place`, keeping only the matches: what the answer route and session
// hosts take.
[[nodiscard]] std::map<std::string, PaneMatch> match(const std::vector<AgentSession>& sessions,
                                                     const std::vector<HostedPane>& panes, const ProcessTable& table,
                                                     const SessionOfAgent& sessionOfAgent = {});

// The sessions whose hosting pane reports its agent as blocked.
std::set<std::string> blockedSessionIDs(const std::map<std::string, PaneMatch>& matches);

// The sessions in order, those in `blocked` that are working or idle shown
// as waiting for the user; every other session unchanged.
std::vector<AgentSession> presenting(std::vector<AgentSession> sessions, const std::set<std::string>& blocked);

}  // namespace vessamire::PaneMatcher
