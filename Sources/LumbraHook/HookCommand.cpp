#include "HookCommand.h"

#include <optional>

#include "AppIdentity.h"
#include "HookModes.h"
#include "Platform/StandardStreams.h"

namespace vessamire::hook {

const Limits Limits::standard{};

namespace {

// Agent names are exact: "Claude" is not taken.
std::optional<AgentKind> reportingAgent(std::string_view name) {
  if (name == "claude") return AgentKind::claudeCode;
  if (name == "codex") return AgentKind::codex;
  return std::nullopt;
}

}  // namespace

std::string usageText() {
  return "Usage: lumbra-hook [--report claude|codex]\n\n"
         "Reports agent lifecycle events with --report; handles Claude Code permission requests with no arguments. "
         "Configure hooks in " +
         std::string(AppIdentity::defaultName) + "'s Settings.\n";
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return relayPermissionRequest();
  const std::string& first = arguments[0];
  if (first != "--report") {
    [[maybe_unused]] const bool written = platform::writeStandardError(usageText());
    return first == "--help" || first == "-h" ? ExitStatus::success : ExitStatus::usage;
  }
  // A wrong "--report" line is the installer's mistake, not the agent's:
  // nothing is read and nothing is said.
  if (arguments.size() != 2) return ExitStatus::success;
  if (const auto agent = reportingAgent(arguments[1])) return reportLifecycle(*agent);
  return ExitStatus::success;
}

}  // namespace vessamire::hook
