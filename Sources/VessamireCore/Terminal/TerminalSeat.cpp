/*
 * Finds the GUI application above an agent by walking up the parent pids of a process table, then
 * checks a remembered seat against a fresh one. The seat mixes two sources: the application found
 * by the walk and the agent itself.
 */
#include "Terminal/TerminalSeat.h"

#include <unordered_map>
#include <unordered_set>

namespace vessamire {

std::optional<TerminalSeat> TerminalSeat::of(const RunningProcess& agent, const ProcessTable& table) {
  std::unordered_map<int32_t, const RunningProcess*> byPID;
  byPID.reserve(table.processes.size());
  // try_emplace keeps the first entry for a repeated pid. The pointers refer into the table, which
  // outlives this call's map.
  for (const RunningProcess& process : table.processes) byPID.try_emplace(process.pid, &process);

  std::unordered_set<int32_t> visited;
  int32_t current = agent.parentPID;
  while (true) {
    const auto found = byPID.find(current);
    // insert fails on a pid already seen, which ends a loop: with parents 50, 60, 50 the third
    // step gives none.
    if (found == byPID.end() || current < 2 || !visited.insert(current).second) return std::nullopt;
    const RunningProcess& process = *found->second;
    if (table.guiApplicationPIDs.contains(current)) {
      // The walk stops at the nearest GUI application even if it is not a known terminal; the seat
      // then has no app.
      return TerminalSeat{terminalApp::fromProcessName(process.name), process.pid, agent.pid, agent.startedAt,
                          agent.tty, agent.readsTerminal};
    }
    current = process.parentPID;
  }
}

std::optional<std::string> TerminalSeat::devicePath() const {
  if (!tty) return std::nullopt;
  return "/dev/" + *tty;
}

namespace SeatGuard {

Expected<TerminalSeat, ReplyRefusal> confirm(const TerminalSeat& remembered,
                                             const std::optional<TerminalSeat>& current) {
  if (!current) return ReplyRefusal::noLongerHosted;
  // Identity is compared before the foreground, so a replaced agent is reported as changed even
  // when it is also in the background.
  if (current->applicationPID != remembered.applicationPID || current->app != remembered.app ||
      current->agentPID != remembered.agentPID || current->agentStartedAt != remembered.agentStartedAt) {
    return ReplyRefusal::targetChanged;
  }
  // A seat without a device cannot be told from another: never confirm it.
  if (!current->tty || !remembered.tty || *current->tty != *remembered.tty) return ReplyRefusal::targetChanged;
  if (!current->isInForeground) return ReplyRefusal::agentNotInFront;
  return *current;
}

}  // namespace SeatGuard
}  // namespace vessamire
