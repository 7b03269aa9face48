/*
 * Picks the process that most likely runs a session and turns its host into a jump target or a
 * reason for failure. resolve filters the table by agent kind, named session, directory and start
 * time, then keeps the candidate with the highest rank. ProcessIndex supplies each candidate's
 * host, and sessionID reads the arguments when the caller's map has no entry for a pid. Only when
 * no candidate remains does resolve turn to a background application, and after that to the
 * failure reasons.
 */
#include "Jump/JumpResolver.h"

#include <array>

#include "Foundation/PathComponents.h"
#include "Foundation/Text.h"
#include "Jump/ProcessIndex.h"
#include "Jump/SessionIdentifiers.h"
#include "Platform/UUID.h"

namespace vessamire {

JumpFailure JumpFailure::noHostApplication(std::optional<std::string> under) {
  return {NoHostApplication{std::move(under)}};
}

std::string JumpFailure::hint() const {
  return std::visit(
      [](const auto& failure) -> std::string {
        using Case = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<Case, NoHostApplication>) {
          return failure.under ? "No window (" + *failure.under + ")" : "No window found";
        } else if constexpr (std::is_same_v<Case, NoWorkingDirectory>) {
          return "Session has no directory";
        } else {
          // This branch takes whatever case is not tested above, so a new case in the variant
          // would compile and show this text until it gets its own branch.
          return "No matching local agent";
        }
      },
      value);
}

namespace JumpResolver {

// Built on the first call and kept, so the returned reference stays valid. `std::less<>` allows
// lookup by string view without making a string.
const std::set<std::string, std::less<>>& shells() {
  static const std::set<std::string, std::less<>> names{
      "sh",   "bash",  "zsh",    "fish",  "dash", "ksh", "tcsh",  "csh",   "nu",
      "pwsh", "xonsh", "elvish", "login", "sudo", "su",  "env",   "nohup", "launchd"};
  return names;
}

const std::set<std::string, std::less<>>& multiplexers() {
  static const std::set<std::string, std::less<>> names{"tmux", "herdr", "screen", "zellij"};
  return names;
}

namespace {

struct SessionOptions {
  std::vector<std::string_view> options;
  bool joinedValues = true;  // also "option=value"
};

SessionOptions sessionOptions(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode: return {{"--resume", "-r", "--session-id"}, true};
    case AgentKind::codex: return {{"resume"}, false};
    case AgentKind::openCode: return {{"--session", "-s"}, true};
    case AgentKind::cursor: return {{"--resume"}, true};
    case AgentKind::grokBot: return {{}, false};
    case AgentKind::warp: return {{}, false};
    case AgentKind::pi: return {{"--session", "--session-id"}, true};
  }
  // A kind without a case above ends up with no options, and sessionID then finds nothing for it.
  return {};
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  for (const auto candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

// `nested` holds in either direction: the process may run below the session's directory or above
// it.
enum class Relation { exact, nested, unrelated };

// `session` is empty when the session has no directory.
Relation relation(const std::vector<std::string_view>& session, const std::optional<std::string>& directory) {
  if (session.empty() || !directory) return Relation::unrelated;
  const auto process = pathComponents(*directory);
  if (process == session) return Relation::exact;
  // Nesting counts only when the shorter path has at least three components; otherwise a process
  // in a folder near the root would match every session beneath it. Equal paths were accepted
  // above at any depth.
  if (std::min(process.size(), session.size()) < 3) return Relation::unrelated;
  const bool nested = startsWithComponents(process, session) || startsWithComponents(session, process);
  return nested ? Relation::nested : Relation::unrelated;
}

struct Candidate {
  const RunningProcess* process = nullptr;
  bool namesSession = false;
  bool isExactDirectory = false;
  ProcessIndex::Host host;
  // False also when the start time is unknown.
  bool isPlausiblyOlder = false;

  // Arrays compare element by element, so an earlier entry outweighs all later ones together: {1,
  // 0, 0, 0, ...} beats {0, 1, 1, 1, ...}. A process that names the session therefore wins even
  // over one that has a host application when it has none itself. An unknown start counts as 0,
  // and a 32-bit pid fits a double exactly.
  std::array<double, 6> rank() const {
    const auto started = ProcessIndex::knownStart(*process);
    return {namesSession ? 1.0 : 0.0,
            isExactDirectory ? 1.0 : 0.0,
            host.application() ? 1.0 : 0.0,
            isPlausiblyOlder ? 1.0 : 0.0,
            started ? TimeBase::toUnixSeconds(*started) : 0.0,
            static_cast<double>(process->pid)};
  }
};

// The background application itself, for a kind that has one (Cursor):
// its latest-started process among the GUI applications.
std::optional<JumpResolution> hostApplication(AgentKind kind, const ProcessTable& table) {
  const auto application = backgroundApplication(kind);
  if (!application) return std::nullopt;
  const RunningProcess* latest = nullptr;
  for (const auto& process : table.processes) {
    if (!table.guiApplicationPIDs.contains(process.pid) || text::lowercased(process.name) != *application) continue;
    // Keeps the latest start seen so far; the first match is taken without comparison.
    if (!latest || ProcessIndex::startedLater(process, *latest)) latest = &process;
  }
  if (!latest) return std::nullopt;
  return JumpResolution::application(JumpTarget{.applicationPID = latest->pid,
                                                .agentPID = latest->pid,
                                                .route = JumpTarget::Ancestor{},
                                                .focusURL = std::nullopt,
                                                .terminalContext = std::nullopt});
}

}  // namespace

// Returns the first value that follows a known option, in either the separate or the joined form.
std::optional<std::string> sessionID(const std::vector<std::string>& arguments, AgentKind kind) {
  const SessionOptions known = sessionOptions(kind);
  if (known.options.empty()) return std::nullopt;
  if (kind == AgentKind::claudeCode) {
    for (const auto& argument : arguments) {
      // The whole list is searched before any option is read, because the id after "--resume" is
      // then the session being forked, not the one this process runs.
      if (argument == "--fork-session") return std::nullopt;
    }
  }
  // Index 0 is the program itself and is skipped.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") break;
    if (contains(known.options, argument) && i + 1 < arguments.size()) {
      const std::string& next = arguments[i + 1];
      // In "--resume --verbose" the next argument is another option, so no id is taken and the
      // scan goes on.
      if (!next.empty() && !next.starts_with('-')) return next;
    }
    if (!known.joinedValues) continue;
    // For "--resume=abc" the sign is at 8: the first 8 characters are the option and the id starts
    // at 9. "--resume=" has no value and is passed over.
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals + 1 == argument.size()) continue;
    if (contains(known.options, std::string_view(argument).substr(0, equals))) return argument.substr(equals + 1);
  }
  return std::nullopt;
}

// Builds an index of the whole table on each call, after the two checks that need none. resolve
// makes the same host test with its own index.
bool isBackgroundWorker(const RunningProcess& process, AgentKind kind, const ProcessTable& table) {
  if (!backgroundApplication(kind) || !isAgent(process, kind)) return false;
  const ProcessIndex index(table);
  return index.host(process, kind).isNoneWithoutName();
}

JumpResolution resolve(const AgentSession& session, const ProcessTable& table, const SessionOfAgent& sessionOfAgent) {
  const std::vector<std::string_view> directory =
      session.workingDirectory ? pathComponents(*session.workingDirectory) : std::vector<std::string_view>{};
  const std::string native = nativeSessionID(session.id);
  const ProcessIndex index(table);
  const bool hasBackgroundApplication = backgroundApplication(session.kind).has_value();

  bool sawBackgroundWorker = false;
  std::optional<Candidate> best;
  std::array<double, 6> bestRank{};
  for (const auto& process : table.processes) {
    if (!isAgent(process, session.kind)) continue;
    const auto known = sessionOfAgent.find(process.pid);
    // An entry in the map replaces the arguments completely, so they are not consulted even when
    // the entry names another session.
    const std::optional<std::string> named =
        known != sessionOfAgent.end() ? std::optional<std::string>(known->second) : sessionID(process.arguments, session.kind);
    // An empty native id matches nothing. A named value that is neither this session nor a UUID
    // does not exclude the process; it is then judged by directory and start time.
    const bool namesSession = !native.empty() && named == native;
    // A process that runs another session by its UUID is never this one.
    if (named && !namesSession && UUID::parse(*named)) continue;

    const Relation related = relation(directory, process.workingDirectory);
    const auto started = ProcessIndex::knownStart(process);
    // Naming the session is enough by itself. Other processes need a related directory and must
    // not have started after the last activity; an unknown start is let through.
    if (!namesSession) {
      if (related == Relation::unrelated) continue;
      if (started && *started > session.lastActivityAt) continue;
    }
    ProcessIndex::Host host = index.host(process, session.kind);
    // Dropped before ranking, so a worker cannot win even when it names the session. The flag only
    // affects which failure is reported at the end.
    if (hasBackgroundApplication && host.isNoneWithoutName()) {
      sawBackgroundWorker = true;
      continue;
    }
    Candidate candidate{.process = &process,
                        .namesSession = namesSession,
                        .isExactDirectory = related == Relation::exact,
                        .host = std::move(host),
                        .isPlausiblyOlder = started && *started <= session.lastActivityAt};
    const auto rank = candidate.rank();
    // The strict comparison keeps the earlier process on a full tie.
    if (!best || bestRank < rank) {
      bestRank = rank;
      best = std::move(candidate);
    }
  }

  if (best) {
    const auto* application = best->host.application();
    // The best candidate decides alone: if it has no application, neither a lower-ranked one nor
    // the background application is tried.
    if (!application) return JumpResolution::unavailable(JumpFailure::noHostApplication(best->host.under()));
    return JumpResolution::application(JumpTarget{
        .applicationPID = application->pid,
        .agentPID = best->process->pid,
        .route = application->route,
        .focusURL = application->focusURL,
        .terminalContext = index.terminalContext(*best->process, application->pid, application->route),
    });
  }
  // Tried before any failure is reported, so a session whose only matches were workers still leads
  // to the running application.
  if (auto fallback = hostApplication(session.kind, table)) return *std::move(fallback);
  // Workers were found, so the missing window is reported ahead of a missing directory or agent.
  if (sawBackgroundWorker) return JumpResolution::unavailable(JumpFailure::noHostApplication());
  if (directory.empty()) return JumpResolution::unavailable(JumpFailure::noWorkingDirectory());
  return JumpResolution::unavailable(JumpFailure::noAgentProcess());
}

}  // namespace JumpResolver
}  // namespace vessamire
