#include "SureRuns.h"

#include <algorithm>

#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"
#include "Platform/Processes.h"

namespace vessamire::watch::SureRuns {

std::map<int32_t, std::vector<std::string>> heldFiles(const ProcessTable& table) {
  constexpr AgentKind kinds[] = {AgentKind::claudeCode, AgentKind::codex, AgentKind::openCode, AgentKind::pi};
  std::map<int32_t, std::vector<std::string>> held;
  for (const RunningProcess& process : table.processes) {
    if (std::ranges::none_of(kinds, [&](AgentKind kind) { return JumpResolver::isAgent(process, kind); })) continue;
    if (auto files = platform::processOpenFiles(process.pid, ""); !files.empty()) {
      held.emplace(process.pid, std::move(files));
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
      sure.emplace(session.id, *process);
      continue;
    }
    if (!SessionAgents::runsInItsFolder(session.kind)) continue;
    const std::string native = nativeSessionID(session.id);
    bool several = false;
    auto run = holder(session, native, look, agents, several);
    if (several) continue;
    for (auto known = look.known.begin(); !run && known != look.known.end(); ++known) {
      if (known->second == native) run = agents.runOf(known->first, session.kind);
    }
    if (!run) run = agents.naming(session);
    if (run) sure.emplace(session.id, *run);
  }
  return sure;
}

}  // namespace vessamire::watch::SureRuns
