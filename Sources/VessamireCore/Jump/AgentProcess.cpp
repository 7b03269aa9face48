/*
 * Recognises agent processes by comparing them with a per-kind table of signatures. isAgent()
 * tries the process name, then argv[0], and looks at a script argument only when the process name
 * is one of runtimes(). Both sides of each comparison must be lowercase: the process's strings are
 * lowercased here, and the table is written that way.
 */
#include "Jump/AgentProcess.h"

#include <array>
#include <optional>
#include <vector>

#include "Foundation/Text.h"

namespace vessamire::JumpResolver {

namespace {

// The views point at string literals, so they stay valid for the program's lifetime.
struct Signature {
  std::vector<std::string_view> names;
  std::vector<std::string_view> packageMarkers;
  std::optional<std::string_view> backgroundApplication;
  bool stripsExtension = true;

  bool hasName(std::string_view name) const {
    for (const auto candidate : names) {
      if (candidate == name) return true;
    }
    return false;
  }
};

Signature makeSignature(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode: return {{"claude"}, {"/claude-code/"}, std::nullopt, true};
    case AgentKind::codex: return {{"codex"}, {"/@openai/codex/"}, std::nullopt, true};
    case AgentKind::openCode: return {{"opencode"}, {"/opencode-ai/"}, std::nullopt, true};
    case AgentKind::cursor: return {{"cursor-agent", "cursor"}, {"/cursor-agent/"}, "cursor", true};
    // With no names and no markers every test in isAgent() fails, so this kind never matches.
    case AgentKind::grokBot: return {{}, {}, std::nullopt, true};
    case AgentKind::warp: return {{}, {}, std::nullopt, true};
    // The extension is kept, so a script called "pi" matches by name but "pi.js" does not; the
    // package marker can still match.
    case AgentKind::pi: return {{"pi"}, {"/pi-coding-agent/"}, std::nullopt, false};
  }
  return {};
}

// Built once: the agent test runs for every process of every snapshot.
const Signature& signature(AgentKind kind) {
  static const auto signatures = [] {
    std::array<Signature, EnumNames<AgentKind>::names.size()> all;
    for (const AgentKind each : allCases<AgentKind>()) all[static_cast<size_t>(each)] = makeSignature(each);
    return all;
  }();
  // Indexed by the enum's integer value, so the kinds must be numbered from 0 without gaps.
  return signatures[static_cast<size_t>(kind)];
}

// The first non-empty piece of `name` split at "."; empty when none.
std::string_view beforeFirstDot(std::string_view name) {
  size_t at = 0;
  while (at <= name.size()) {
    auto end = name.find('.', at);
    if (end == std::string_view::npos) end = name.size();
    if (end > at) return name.substr(at, end - at);
    at = end + 1;
  }
  return {};
}

}  // namespace

const std::set<std::string, std::less<>>& runtimes() {
  static const std::set<std::string, std::less<>> names{"node", "bun", "deno"};
  return names;
}

std::optional<std::string_view> backgroundApplication(AgentKind kind) { return signature(kind).backgroundApplication; }

// Trailing slashes are ignored: "/usr/Bin/" gives "bin", while "/" has no component and comes back
// whole.
std::string fileName(std::string_view path) {
  std::string_view last;
  size_t at = 0;
  while (at <= path.size()) {
    auto end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) last = path.substr(at, end - at);
    at = end + 1;
  }
  return text::lowercased(last.empty() ? path : last);
}

bool isAgent(const RunningProcess& process, AgentKind kind) {
  const Signature& agent = signature(kind);
  const std::string name = text::lowercased(process.name);
  if (agent.hasName(name)) return true;
  if (!process.arguments.empty() && agent.hasName(fileName(process.arguments.front()))) return true;
  if (!runtimes().contains(name)) return false;

  const std::string* script = nullptr;
  // Starts at 1 to skip argv[0], the runtime itself. For "node --inspect /x/codex.js" the script
  // is "/x/codex.js", whose base then shrinks from "codex.js" to "codex".
  for (size_t i = 1; i < process.arguments.size(); ++i) {
    if (!process.arguments[i].starts_with('-')) {
      script = &process.arguments[i];
      break;
    }
  }
  if (!script) return false;
  const std::string lowered = text::lowercased(*script);
  std::string base = fileName(lowered);
  if (agent.stripsExtension) base = std::string(beforeFirstDot(base));
  if (agent.hasName(base)) return true;
  // Catches entry scripts with generic names: "/lib/@openai/codex/bin/cli.js" has the base "cli"
  // but contains the codex marker. The slashes at both ends of a marker make it match whole
  // directory names only.
  for (const auto marker : agent.packageMarkers) {
    if (lowered.find(marker) != std::string::npos) return true;
  }
  return false;
}

bool isAnyAgent(const RunningProcess& process) {
  for (const AgentKind kind : allCases<AgentKind>()) {
    if (isAgent(process, kind)) return true;
  }
  return false;
}

}  // namespace vessamire::JumpResolver

