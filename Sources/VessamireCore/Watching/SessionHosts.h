// Session hosts: for every live agent session, where on screen it lives
// (the GUI applications that show it, its agent process, the surface, and
// whether that is certain), or why it has no host. The watching rule
// judges these hosts; the terminal seats and the answer route start from
// them too.
//
// Four sources are combined: the pane matches (a hosted session is shown
// by the applications whose clients show its pane), the pane focus
// listings (which pane is active, visible or hidden, and which clients
// show it), jump resolution (the application above the agent, or the one
// whose multiplexer client is attached), and the process table (ancestry
// and GUI applications). A session whose agent is ambiguous gets the host
// common to every candidate agent, marked uncertain, or `ambiguousMatch`.
//
// By pane match, in order (an agent that is itself the application is
// `agentIsApplication` first, whatever its match):
//   hosted     pane surface of the pane's server with the listing's focus;
//              shown by the first application above each client the
//              listing names, or, when it names none, above every running
//              client of that multiplexer program plus the jump's
//              application. No application: `noApplication`.
//   ambiguous  the agents of the session's kind in its exact directory
//              (else sharing three or more leading components, started no
//              later than its last activity) must share an application:
//              window when all are windows, a pane of one server with the
//              best focus (active, visible, unknown, hidden), else
//              detached; the smallest agent pid; not certain.
//   otherwise  the jump alone: window above the agent, detached through an
//              attached multiplexer client; jump failures map to
//              `noApplication` or `noAgentProcess`.
//
// Guarantees: every session whose status is not `ended` is a key of
// exactly one of the two maps (of sessions sharing an id, the last one
// listed decides); ended sessions are in neither; no host has an empty
// `applicationPIDs`. Pure and total: nothing reads the clock or the
// system, and any table (cycles, repeated pids, missing parents) is fine.
//
//   const auto known = ClaudeSessionRecords::sessionOfAgent(table, directory);
//   const auto matches = PaneMatcher::match(sessions, panes, table, known);
//   const auto found = SessionHosts::find(sessions, table, panes, matches, focus, known);
//   const auto verdict = WatchingRule::verdict(session.id, found.hosts, frontmost);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"
#include "Terminal/HostedPane.h"
#include "Terminal/PaneFocusQuery.h"
#include "Terminal/PaneMatch.h"
#include "Watching/SessionHost.h"

namespace vessamire::SessionHosts {

// Why a session has no host. Raw values are the case names.
enum class Unplaced {
  // No working directory, or no agent process fits the session.
  noAgentProcess,
  // The agent was found but no GUI application shows it.
  noApplication,
  // The agent process is itself the GUI application.
  agentIsApplication,
  // Several agent processes fit and no host is common to all of them.
  ambiguousMatch,
};

struct Found {
  std::map<std::string, SessionHost> hosts;
  std::map<std::string, Unplaced> unplaced;

  bool operator==(const Found&) const = default;
};

// Pane matches by full session id, as PaneMatcher::match gives them.
using Matches = std::map<std::string, PaneMatch>;
// Native session ids by pid, as Claude Code's own session records give
// them (ClaudeSessionRecords::sessionOfAgent); the same pairs the matches
// were made with.
using SessionOfAgent = std::map<int32_t, std::string>;
// Focus listings by multiplexer server (a pane's `host`).
using FocusListings = std::map<std::string, PaneFocusListing>;

// `panes` in the order the multiplexers listed them: of two panes naming
// one process, the earlier keeps it. `sessionOfAgent` leads jump
// resolution to each session's own agent: without it, two sessions in one
// folder that no pane hosts are both shown where one of them runs.
[[nodiscard]] Found find(const std::vector<AgentSession>& sessions, const ProcessTable& table,
                         const std::vector<HostedPane>& panes, const Matches& matches, const FocusListings& focus,
                         const SessionOfAgent& sessionOfAgent = {});

// The `hosts` of `find`: what WatchingRule::verdict takes.
[[nodiscard]] std::map<std::string, SessionHost> resolve(const std::vector<AgentSession>& sessions,
                                                         const ProcessTable& table,
                                                         const std::vector<HostedPane>& panes,
                                                         const Matches& matches, const FocusListings& focus,
                                                         const SessionOfAgent& sessionOfAgent = {});

}  // namespace vessamire::SessionHosts

namespace vessamire {

template <>
struct EnumNames<SessionHosts::Unplaced> {
  static constexpr std::array<std::string_view, 4> names{"noAgentProcess", "noApplication", "agentIsApplication",
                                                         "ambiguousMatch"};
};

}  // namespace vessamire
