#include "Watching/SessionHosts.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "Foundation/PathComponents.h"
#include "Foundation/Text.h"
#include "Jump/AgentProcess.h"
#include "Jump/JumpResolver.h"

namespace vessamire::SessionHosts {
namespace {

// The processes, panes and focus listings of one call, indexed once and
// shared by every session.
class Places {
 public:
  Places(const ProcessTable& table, const std::vector<HostedPane>& panes, const FocusListings& focus)
      : table_(table), focus_(focus) {
    for (const auto& process : table.processes) processByID_.try_emplace(process.pid, &process);
    for (const auto& pane : panes) {
      if (pane.foregroundPIDs) {
        for (const int32_t pid : *pane.foregroundPIDs) paneByProcess_.try_emplace(pid, &pane);
      }
      if (pane.rootPID) paneByProcess_.try_emplace(*pane.rootPID, &pane);
    }
  }

  // The process itself, then its parents, up to (not including) pid 0 or 1,
  // a process missing from the table, or a repeated pid.
  std::vector<int32_t> ancestors(int32_t pid) const {
    std::vector<int32_t> chain;
    if (pid < 2) return chain;
    chain.push_back(pid);
    for (const RunningProcess* current = process(pid); current; current = process(current->parentPID)) {
      const int32_t parent = current->parentPID;
      if (parent < 2 || std::find(chain.begin(), chain.end(), parent) != chain.end()) break;
      chain.push_back(parent);
    }
    return chain;
  }

  // The pane's entry in its server's focus listing, if both exist.
  const PaneFocusListing::Entry* focusEntry(const HostedPane& pane) const {
    const auto listing = focus_.find(pane.host);
    if (listing == focus_.end()) return nullptr;
    const auto entry = listing->second.panes.find(pane.paneID);
    return entry == listing->second.panes.end() ? nullptr : &entry->second;
  }

  // Shown by the applications of the clients that show the pane; when the
  // listing names no clients, by those of every running client of the
  // pane's multiplexer program, whichever server it is attached to.
  SessionHost host(const HostedPane& pane, int32_t agentPID) const {
    const auto* entry = focusEntry(pane);
    SessionHost host{.agentPID = agentPID,
                     .surface = SessionHost::Pane{pane.host, entry ? std::optional(entry->focus) : std::nullopt},
                     .isCertain = true};
    const auto addApplicationAbove = [&](int32_t pid) {
      if (const auto application = firstApplication(pid)) host.applicationPIDs.insert(*application);
    };
    if (entry && entry->clientPIDs) {
      for (const int32_t client : *entry->clientPIDs) addApplicationAbove(client);
    } else {
      const std::string_view program = executableName(pane.kind);
      for (const auto& process : table_.processes) {
        if (text::lowercased(process.name) == program) addApplicationAbove(process.pid);
      }
    }
    return host;
  }

  // The agents of the session's kind that may be its agent: those in its
  // exact directory, else those sharing at least three leading components
  // with it. Only asked for sessions whose match is ambiguous.
  std::vector<int32_t> candidates(const AgentSession& session) const {
    if (!session.workingDirectory) return {};
    const auto directory = pathComponents(*session.workingDirectory);
    if (directory.empty()) return {};

    const auto& isAgent = agentsOf(session.kind);
    std::vector<const RunningProcess*> pool;
    for (const auto& process : table_.processes) {
      if (!isAgent.contains(&process)) continue;
      const RunningProcess* parent = this->process(process.parentPID);
      if (parent && isAgent.contains(parent)) continue;
      // A NaN start is no known start and does not exclude the process.
      if (process.startedAt && *process.startedAt > session.lastActivityAt) continue;
      pool.push_back(&process);
    }

    std::vector<int32_t> exact;
    for (const auto* process : pool) {
      if (process->workingDirectory && pathComponents(*process->workingDirectory) == directory) {
        exact.push_back(process->pid);
      }
    }
    if (!exact.empty()) return exact;

    std::vector<int32_t> nested;
    for (const auto* process : pool) {
      if (!process->workingDirectory) continue;
      const auto own = pathComponents(*process->workingDirectory);
      const size_t shared = std::min(own.size(), directory.size());
      if (shared >= 3 && std::equal(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(shared), directory.begin())) {
        nested.push_back(process->pid);
      }
    }
    return nested;
  }

  // The host every candidate shares, uncertain; none when a candidate has
  // no host of its own or their applications have none in common.
  std::optional<SessionHost> common(const std::vector<int32_t>& candidates) const {
    if (candidates.empty()) return std::nullopt;
    std::vector<SessionHost> hosts;
    for (const int32_t pid : candidates) {
      auto own = ownHost(pid);
      if (!own) return std::nullopt;
      hosts.push_back(std::move(*own));
    }

    SessionHost shared{.applicationPIDs = hosts.front().applicationPIDs,
                       .agentPID = hosts.front().agentPID,
                       .surface = commonSurface(hosts),
                       .isCertain = false};
    for (const auto& host : hosts) {
      std::erase_if(shared.applicationPIDs, [&](int32_t pid) { return !host.applicationPIDs.contains(pid); });
      shared.agentPID = std::min(shared.agentPID, host.agentPID);
    }
    if (shared.applicationPIDs.empty()) return std::nullopt;
    return shared;
  }

 private:
  // The table's agents of one kind, tested once per call and kind: the
  // agent test lowercases names, which would dominate a busy table.
  const std::unordered_set<const RunningProcess*>& agentsOf(AgentKind kind) const {
    auto [entry, isNew] = agentsByKind_.try_emplace(kind);
    if (isNew) {
      for (const auto& process : table_.processes) {
        if (JumpResolver::isAgent(process, kind)) entry->second.insert(&process);
      }
    }
    return entry->second;
  }

  const RunningProcess* process(int32_t pid) const {
    const auto found = processByID_.find(pid);
    return found == processByID_.end() ? nullptr : found->second;
  }

  std::optional<int32_t> firstApplication(int32_t pid) const {
    for (const int32_t ancestor : ancestors(pid)) {
      if (table_.guiApplicationPIDs.contains(ancestor)) return ancestor;
    }
    return std::nullopt;
  }

  // The nearest pane above the process, else the nearest application as a
  // plain window; none when neither is above it.
  std::optional<SessionHost> ownHost(int32_t pid) const {
    const auto chain = ancestors(pid);
    for (const int32_t ancestor : chain) {
      if (const auto pane = paneByProcess_.find(ancestor); pane != paneByProcess_.end()) {
        return host(*pane->second, pid);
      }
    }
    for (const int32_t ancestor : chain) {
      if (table_.guiApplicationPIDs.contains(ancestor)) {
        return SessionHost{.applicationPIDs = {ancestor}, .agentPID = pid, .surface = SessionHost::Window{}};
      }
    }
    return std::nullopt;
  }

  // Lower is better: an active pane, a visible one, one of unknown focus,
  // a hidden one. Someone may be looking at the session when any of its
  // candidates' panes is shown.
  static int focusRank(const std::optional<PaneFocus>& focus) {
    if (!focus) return 2;
    switch (*focus) {
      case PaneFocus::active: return 0;
      case PaneFocus::visible: return 1;
      case PaneFocus::hidden: return 3;
    }
    return 2;
  }

  // A window when all are windows, a pane of the one server all panes are
  // on (with the best focus among them), detached for any mixture.
  static SessionHost::Surface commonSurface(const std::vector<SessionHost>& hosts) {
    const auto allWindows = std::all_of(hosts.begin(), hosts.end(), [](const SessionHost& host) {
      return std::holds_alternative<SessionHost::Window>(host.surface);
    });
    if (allWindows) return SessionHost::Window{};

    const auto* first = std::get_if<SessionHost::Pane>(&hosts.front().surface);
    if (!first) return SessionHost::Detached{};
    SessionHost::Pane combined = *first;
    for (const auto& host : hosts) {
      const auto* pane = std::get_if<SessionHost::Pane>(&host.surface);
      if (!pane || pane->server != first->server) return SessionHost::Detached{};
      if (focusRank(pane->focus) < focusRank(combined.focus)) combined.focus = pane->focus;
    }
    return combined;
  }

  const ProcessTable& table_;
  const FocusListings& focus_;
  std::unordered_map<int32_t, const RunningProcess*> processByID_;
  std::unordered_map<int32_t, const HostedPane*> paneByProcess_;
  mutable std::map<AgentKind, std::unordered_set<const RunningProcess*>> agentsByKind_;
};

using Placed = std::variant<SessionHost, Unplaced>;

// Without a pane match to go by: the jump's application, shown as the
// agent's own window or through an attached multiplexer client.
Placed byJump(const JumpResolution& resolution) {
  if (const auto* target = resolution.target()) {
    const bool isAncestor = std::holds_alternative<JumpTarget::Ancestor>(target->route);
    return SessionHost{.applicationPIDs = {target->applicationPID},
                       .agentPID = target->agentPID,
                       .surface = isAncestor ? SessionHost::Surface{SessionHost::Window{}}
                                             : SessionHost::Surface{SessionHost::Detached{}},
                       .isCertain = true};
  }
  return std::visit(
      [](const auto& failure) -> Placed {
        using Failure = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<Failure, JumpFailure::NoHostApplication>) {
          return Unplaced::noApplication;
        } else {
          return Unplaced::noAgentProcess;
        }
      },
      resolution.failure()->value);
}

Placed place(const AgentSession& session, const Places& places, const Matches& matches, const ProcessTable& table,
             const SessionOfAgent& sessionOfAgent) {
  const JumpResolution resolution = JumpResolver::resolve(session, table, sessionOfAgent);
  const JumpTarget* jumpTarget = resolution.target();
  if (jumpTarget && jumpTarget->applicationPID == jumpTarget->agentPID) return Unplaced::agentIsApplication;

  const auto match = matches.find(session.id);
  if (match == matches.end()) return byJump(resolution);

  return std::visit(
      [&](const auto& value) -> Placed {
        using Case = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Case, PaneMatch::Hosted>) {
          SessionHost host = places.host(value.target.pane, value.target.agentPID);
          // Without the clients of the pane, the application the jump
          // reaches shows it too; with them, they alone tell.
          const auto* entry = places.focusEntry(value.target.pane);
          if (jumpTarget && !(entry && entry->clientPIDs)) host.applicationPIDs.insert(jumpTarget->applicationPID);
          if (host.applicationPIDs.empty()) return Unplaced::noApplication;
          return host;
        } else if constexpr (std::is_same_v<Case, PaneMatch::Ambiguous>) {
          auto host = places.common(places.candidates(session));
          if (!host) return Unplaced::ambiguousMatch;
          return std::move(*host);
        } else {
          return byJump(resolution);
        }
      },
      match->second.value);
}

}  // namespace

Found find(const std::vector<AgentSession>& sessions, const ProcessTable& table, const std::vector<HostedPane>& panes,
           const Matches& matches, const FocusListings& focus, const SessionOfAgent& sessionOfAgent) {
  const Places places(table, panes, focus);
  Found found;
  for (const auto& session : sessions) {
    if (session.status == SessionStatus::ended) continue;
    auto placed = place(session, places, matches, table, sessionOfAgent);
    if (auto* host = std::get_if<SessionHost>(&placed)) {
      found.unplaced.erase(session.id);
      found.hosts.insert_or_assign(session.id, std::move(*host));
    } else {
      found.hosts.erase(session.id);
      found.unplaced.insert_or_assign(session.id, std::get<Unplaced>(placed));
    }
  }
  return found;
}

std::map<std::string, SessionHost> resolve(const std::vector<AgentSession>& sessions, const ProcessTable& table,
                                           const std::vector<HostedPane>& panes, const Matches& matches,
                                           const FocusListings& focus, const SessionOfAgent& sessionOfAgent) {
  return find(sessions, table, panes, matches, focus, sessionOfAgent).hosts;
}

}  // namespace vessamire::SessionHosts
