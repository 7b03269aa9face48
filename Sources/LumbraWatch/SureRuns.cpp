/*
 * Ties sessions to processes by evidence, and leaves a session out where none is found or open
 * files conflict. The result of heldFiles goes into a Look, which of() reads through holder before
 * it tries the records and the command line.
 */
#include "SureRuns.h"

#include <algorithm>
#include <set>

#include "Jump/SessionIdentifiers.h"

namespace vessamire::watch::SureRuns {

std::map<int32_t, std::vector<std::string>> heldFiles(const std::vector<AgentSession>& sessions,
                                                     SessionAgents& agents, const Holds& holds) {
  std::map<int32_t, std::vector<std::string>> held;
  // Calling an empty std::function throws, so without one nothing is asked.
  if (!holds) return held;
  std::set<AgentKind> kinds;
  for (const AgentSession& session : sessions) {
    if (SessionAgents::runsInItsFolder(session.kind)) kinds.insert(session.kind);
  }
  for (const AgentKind kind : kinds) {
    for (const int32_t pid : agents.processesOf(kind)) {
      // A pid listed under two kinds is asked once, unless its first answer was empty, which is
      // not stored.
      if (held.contains(pid)) continue;
      if (auto files = holds(pid); !files.empty()) held.emplace(pid, std::move(files));
    }
  }
  return held;
}

namespace {

// The one agent holding a file named by the session's id; none when none
// or several do.
std::optional<ProcessReference> holder(const AgentSession& session, const std::string& native, const Look& look,
                                       SessionAgents& agents, bool& several) {
  std::optional<ProcessReference> found;
  for (const auto& [pid, files] : look.held) {
    if (std::ranges::none_of(files, [&](const std::string& file) { return pathNamesSession(file, native); })) {
      continue;
    }
    const auto run = agents.runOf(pid, session.kind);
    if (!run) continue;
    // Two pids that lead to the same run are no conflict. With runs A, A, B the flag turns true at
    // B, and later matches cannot clear it.
    several = several || (found && found != run);
    found = run;
  }
  return several ? std::nullopt : found;
}

}  // namespace

std::map<std::string, ProcessReference> of(const std::vector<AgentSession>& sessions, const Look& look,
                                           SessionAgents& agents, const Reported& reported) {
  std::map<std::string, ProcessReference> sure;
  for (const AgentSession& session : sessions) {
    if (auto process = reported(session.id)) {
      // A report settles the session before its kind is checked, so it counts for kinds the next
      // test skips.
      sure.emplace(session.id, *process);
      continue;
    }
    if (!SessionAgents::runsInItsFolder(session.kind)) continue;
    const std::string native = nativeSessionID(session.id);
    bool several = false;
    auto run = holder(session, native, look, agents, several);
    // holder returns none both for a conflict and for no match; only the flag tells them apart,
    // and only no match goes on to the later evidence.
    if (several) continue;
    for (auto known = look.known.begin(); !run && known != look.known.end(); ++known) {
      // A matching record whose pid gives no run leaves the search going.
      if (known->second == native) run = agents.runOf(known->first, session.kind);
    }
    if (!run) run = agents.naming(session);
    if (run) sure.emplace(session.id, *run);
  }
  return sure;
}

}  // namespace vessamire::watch::SureRuns
