#include "SessionAgents.h"

#include <algorithm>
#include <unordered_map>

#include "Foundation/PathComponents.h"
#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"

namespace vessamire::watch {

namespace {

// Folders this many leading components deep are a project's, below the
// home folder: an agent there or one level off still works on it.
constexpr size_t sharedComponents = 3;

std::vector<std::string> owned(const std::vector<std::string_view>& components) {
  return {components.begin(), components.end()};
}

// `path` read from `base`, with "." and ".." taken out.
std::vector<std::string> resolved(std::string_view base, std::string_view path) {
  std::vector<std::string> components;
  if (!path.starts_with('/')) components = owned(pathComponents(base));
  for (const std::string_view component : pathComponents(path)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.emplace_back(component);
  }
  return components;
}

bool sameComponents(const std::vector<std::string>& a, const std::vector<std::string_view>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The first `sharedComponents` or more components agree, the shorter of
// the two whole: one folder is the other, or inside it, in a project. The
// home folder and those above it hold every project: none of them counts.
bool nested(const std::vector<std::string>& a, const std::vector<std::string_view>& b,
            const std::vector<std::vector<std::string>>& homes) {
  const size_t shared = std::min(a.size(), b.size());
  if (shared < sharedComponents || !std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shared), b.begin())) {
    return false;
  }
  return std::ranges::none_of(homes, [&](const std::vector<std::string>& home) {
    return !home.empty() && shared <= home.size() &&
           std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shared), home.begin());
  });
}

}  // namespace

SessionAgents::SessionAgents(const ProcessTable& table, const std::vector<std::string>& homes) : table_(table) {
  for (const std::string& home : homes) {
    if (!home.empty()) homes_.push_back(owned(pathComponents(home)));
  }
}

bool SessionAgents::runsInItsFolder(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode:
    case AgentKind::codex:
    case AgentKind::openCode:
    case AgentKind::pi: return true;
    case AgentKind::cursor:
    case AgentKind::grokBot:
    case AgentKind::warp: return false;
  }
  return false;
}

std::optional<std::vector<std::string>> SessionAgents::namedFolder(const std::vector<std::string>& arguments,
                                                                   const std::optional<std::string>& workingDirectory) {
  std::optional<std::string> named;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") break;
    if ((argument == "-C" || argument == "--cd") && i + 1 < arguments.size()) {
      named = arguments[++i];
    } else if (argument.starts_with("--cd=")) {
      named = argument.substr(5);
    } else if (argument.starts_with("-C") && argument.size() > 2) {
      named = argument.substr(2);
    }
  }
  if (!named || named->empty()) return std::nullopt;
  if (!named->starts_with('/') && !workingDirectory) return std::nullopt;
  return resolved(workingDirectory.value_or(""), *named);
}

const std::vector<SessionAgents::Agent>& SessionAgents::of(AgentKind kind) {
  auto [found, added] = byKind_.try_emplace(kind);
  if (!added) return found->second;
  const auto& processes = byPid();
  std::vector<int32_t>& all = processes_[kind];
  for (const RunningProcess& process : table_.processes) {
    if (!JumpResolver::isAgent(process, kind)) continue;
    all.push_back(process.pid);
    if (isServer(process)) continue;
    // An agent's own child of its kind (Codex's launcher runs the real
    // program) is the same run.
    if (const auto parent = processes.find(process.parentPID);
        parent != processes.end() && parent->second != &process && JumpResolver::isAgent(*parent->second, kind)) {
      continue;
    }
    Agent agent{&process, {}, false, false};
    if (auto named = namedFolder(process.arguments, process.workingDirectory)) {
      agent.folder = std::move(*named);
      agent.folderKnown = agent.folderNamed = true;
    } else if (process.workingDirectory) {
      agent.folder = owned(pathComponents(*process.workingDirectory));
      agent.folderKnown = true;
    }
    found->second.push_back(std::move(agent));
  }
  return found->second;
}

SessionAgents::Place SessionAgents::place(const Agent& agent, const AgentSession& session) const {
  const std::string native = nativeSessionID(session.id);
  const auto& arguments = agent.process->arguments;
  if (!native.empty() && arguments.size() > 1 &&
      std::any_of(arguments.begin() + 1, arguments.end(),
                  [&](const std::string& argument) { return argumentNamesSession(argument, native); })) {
    return Place::byCommandLine;
  }
  if (!session.workingDirectory || !agent.folderKnown) return Place::none;
  const auto folder = pathComponents(*session.workingDirectory);
  if (folder.empty()) return Place::none;
  if (agent.folderNamed) return sameComponents(agent.folder, folder) ? Place::byCommandLine : Place::none;
  if (sameComponents(agent.folder, folder)) return Place::inItsFolder;
  return nested(agent.folder, folder, homes_) ? Place::byFolder : Place::none;
}

std::vector<SessionAgents::Candidate> SessionAgents::candidates(const AgentSession& session) {
  std::vector<Candidate> found;
  for (const Agent& agent : of(session.kind)) {
    const Place placed = place(agent, session);
    if (placed == Place::none) continue;
    found.push_back(Candidate{ProcessReference::started(agent.process->pid, agent.process->startedAt),
                              agent.process->startedAt, placed != Place::byFolder});
  }
  return found;
}

bool SessionAgents::isServer(const RunningProcess& process) {
  // What it runs is a whole word of its command line (`codex app-server
  // --listen …`, `codex app-server daemon pid-update-loop`, through a
  // script runtime or not). Codex also runs every command through a moment
  // of itself that sets the command up.
  const auto& arguments = process.arguments;
  if (arguments.size() > 1 && arguments[1] == "--codex-run-as-process-setup") return true;
  for (size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] == "app-server" || arguments[i] == "mcp-server") return true;
  }
  return false;
}

std::optional<ProcessReference> SessionAgents::naming(const AgentSession& session) {
  const std::string native = nativeSessionID(session.id);
  std::optional<ProcessReference> named;
  for (const Agent& agent : of(session.kind)) {
    const auto& arguments = agent.process->arguments;
    if (native.empty() || arguments.size() < 2 ||
        std::none_of(arguments.begin() + 1, arguments.end(),
                     [&](const std::string& argument) { return argumentNamesSession(argument, native); })) {
      continue;
    }
    if (named) return std::nullopt;
    named = ProcessReference::started(agent.process->pid, agent.process->startedAt);
  }
  return named;
}

const std::unordered_map<int32_t, const RunningProcess*>& SessionAgents::byPid() {
  if (byPid_.empty()) {
    for (const RunningProcess& process : table_.processes) byPid_.try_emplace(process.pid, &process);
  }
  return byPid_;
}

const std::vector<int32_t>& SessionAgents::processesOf(AgentKind kind) {
  (void)of(kind);
  return processes_[kind];
}

std::optional<ProcessReference> SessionAgents::runOf(int32_t pid, AgentKind kind) {
  const auto& processes = byPid();
  // Up through the agents of its kind, to the one that counts. A server
  // serves every window of its agent, whichever started it: it and what it
  // holds are no run's.
  std::optional<ProcessReference> run;
  for (size_t steps = 0; steps < processes.size(); ++steps) {
    const auto found = processes.find(pid);
    if (found == processes.end() || !JumpResolver::isAgent(*found->second, kind)) break;
    if (isServer(*found->second)) return std::nullopt;
    run = ProcessReference::started(pid, found->second->startedAt);
    if (found->second->parentPID == pid) break;
    pid = found->second->parentPID;
  }
  return run;
}

}  // namespace vessamire::watch
