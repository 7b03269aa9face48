/*
 * A hash map from pid to table row, built once, lets each walk climb from a process to its
 * parents. The map, the chains and the clients point into the table's vector, so its processes
 * must stay in place while these are used. The agent's own chain is tried first for a host, and a
 * multiplexer's client only when that chain reaches no application. The route found there later
 * decides whose chain supplies the terminal context.
 */
#include "Jump/ProcessIndex.h"

#include <cmath>
#include <unordered_set>

#include "Foundation/Text.h"
#include "Jump/AgentProcess.h"
#include "Jump/JumpResolver.h"

namespace vessamire {

ProcessIndex::ProcessIndex(const ProcessTable& table) : table_(table) {
  byPID_.reserve(table.processes.size());
  for (const auto& process : table.processes) byPID_.try_emplace(process.pid, &process);
}

const RunningProcess* ProcessIndex::process(int32_t pid) const {
  const auto found = byPID_.find(pid);
  return found == byPID_.end() ? nullptr : found->second;
}

std::optional<Time> ProcessIndex::knownStart(const RunningProcess& process) {
  // NaN compares false with everything, so letting it through would leave startedLater without a
  // consistent order.
  if (!process.startedAt || std::isnan(*process.startedAt)) return std::nullopt;
  return process.startedAt;
}

bool ProcessIndex::startedLater(const RunningProcess& process, const RunningProcess& other) {
  const Time mine = knownStart(process).value_or(TimeBase::distantPast);
  const Time theirs = knownStart(other).value_or(TimeBase::distantPast);
  // Two unknown starts tie at the distant past, so of pids 40 and 52 the second counts as later.
  return mine > theirs || (mine == theirs && process.pid > other.pid);
}

ProcessIndex::Chain ProcessIndex::chain(const RunningProcess& from) const {
  Chain chain;
  std::unordered_set<int32_t> visited;
  const RunningProcess* current = &from;
  // A missing parent ends the walk as a null pointer, and a repeated pid as a failed insert:
  // parents 50, 40, 50 give the chain 50, 40. A start below pid 2 gives an empty chain.
  while (current && current->pid >= 2 && visited.insert(current->pid).second) {
    chain.processes.push_back(current);
    // The test follows the push, so the application is part of the chain, and a process that is
    // itself a GUI application ends its chain at once.
    if (table_.guiApplicationPIDs.contains(current->pid)) {
      chain.application = current->pid;
      break;
    }
    current = process(current->parentPID);
  }
  return chain;
}

namespace {

std::optional<std::string> firstFocusURL(const ProcessIndex::Chain& chain) {
  for (const auto* process : chain.processes) {
    if (process->focusURL) return process->focusURL;
  }
  return std::nullopt;
}

}  // namespace

template <class Accept>
std::optional<std::pair<const RunningProcess*, ProcessIndex::Chain>> ProcessIndex::latestClient(
    const std::string& lowercasedName, Accept accept) const {
  std::optional<std::pair<const RunningProcess*, Chain>> latest;
  for (const auto& candidate : table_.processes) {
    if (text::lowercased(candidate.name) != lowercasedName) continue;
    Chain reached = chain(candidate);
    // The application is checked before accept runs, so callers may dereference it in the chain
    // they get back.
    if (!reached.application || !accept(candidate, reached)) continue;
    if (!latest || startedLater(candidate, *latest->first)) latest.emplace(&candidate, std::move(reached));
  }
  return latest;
}

ProcessIndex::Host ProcessIndex::host(const RunningProcess& agent, AgentKind kind) const {
  const Chain walked = chain(agent);
  if (walked.application) {
    return {Application{*walked.application, JumpTarget::Ancestor{}, firstFocusURL(walked)}};
  }
  // The chain begins with the very address passed in, so this comparison detects a chain of one
  // even for an agent that is a copy outside the table.
  if (walked.processes.empty() || walked.processes.back() == &agent) return {Host::None{}};
  const RunningProcess& top = *walked.processes.back();
  const std::string name = text::lowercased(top.name);
  if (JumpResolver::shells().contains(name) || JumpResolver::isAgent(top, kind)) return {Host::None{}};
  if (JumpResolver::multiplexers().contains(name)) {
    std::unordered_set<int32_t> inChain;
    for (const auto* process : walked.processes) inChain.insert(process->pid);
    // Server and client are matched by name alone: the client is the latest process outside this
    // chain that has the top's name and reaches an application.
    const auto client = latestClient(name, [&](const RunningProcess& p, const Chain&) { return !inChain.contains(p.pid); });
    if (client) {
      return {Application{*client->second.application, JumpTarget::AttachedClient{top.name},
                          firstFocusURL(client->second)}};
    }
  }
  return {Host::None{top.name}};
}

std::optional<LifecycleTerminalContext> ProcessIndex::terminalContext(const RunningProcess& agent, int32_t application,
                                                                      const JumpTarget::Route& route) const {
  const RunningProcess* anchor = &agent;
  Chain anchorChain;
  if (const auto* attached = std::get_if<JumpTarget::AttachedClient>(&route)) {
    auto client = latestClient(text::lowercased(attached->name),
                               [&](const RunningProcess&, const Chain& reached) { return reached.application == application; });
    // Without a client in that application there is no fallback to the agent's chain, whose
    // coordinates would belong to another place than the route says.
    if (!client) return std::nullopt;
    anchor = client->first;
    anchorChain = std::move(client->second);
  } else {
    anchorChain = chain(agent);
  }

  LifecycleTerminalContext context;
  // The nearest reported context is taken whole; fields of several processes are not merged.
  for (const auto* process : anchorChain.processes) {
    if (process->terminalContext) {
      context = *process->terminalContext;
      break;
    }
  }
  // The anchor's own device wins over the reported one, and the rest of the chain is asked only
  // when both are absent.
  if (anchor->tty) {
    context.tty = anchor->tty;
  } else if (!context.tty) {
    for (const auto* process : anchorChain.processes) {
      if (process->tty) {
        context.tty = process->tty;
        break;
      }
    }
  }
  if (context.isEmpty()) return std::nullopt;
  return context;
}

}  // namespace vessamire
