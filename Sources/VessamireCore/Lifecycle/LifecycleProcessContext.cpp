/*
 * The hook's ancestry is read by the shared ancestor walk, restricted to one user and a number of
 * processes, and then searched from the nearest process upwards for the agent that ran the hook.
 */
#include "Lifecycle/LifecycleProcessContext.h"

#include "Jump/AgentProcess.h"
#include "Jump/AncestorWalk.h"
#include "Platform/Processes.h"

namespace vessamire::LifecycleProcessContext {

const Limits Limits::standard{};

std::vector<RunningProcess> ancestry() {
  return ancestry(platform::parentProcessID(), platform::realUserID());
}

std::vector<RunningProcess> ancestry(int32_t pid, uint32_t userID, const Limits& limits) {
  const AncestorWalk::Details details{.userID = userID, .terminal = true};
  return AncestorWalk::walk(
      pid, {}, [&](int32_t each) { return AncestorWalk::read(each, details); },
      AncestorWalk::Limits{.maximumProcesses = limits.maximumProcesses});
}

const RunningProcess* agent(const std::vector<RunningProcess>& ancestry, AgentKind kind) {
  for (const auto& process : ancestry) {
    for (const AgentKind each : allCases<AgentKind>()) {
      // The first process that is an agent of any kind settles the search: with Codex nearest and
      // Claude Code above it, asking for Claude Code gives null.
      if (JumpResolver::isAgent(process, each)) return JumpResolver::isAgent(process, kind) ? &process : nullptr;
    }
  }
  return nullptr;
}

}  // namespace vessamire::LifecycleProcessContext
