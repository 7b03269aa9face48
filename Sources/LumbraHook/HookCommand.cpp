#include "HookCommand.h"

#include <optional>

#include "AppIdentity.h"
#include "Awareness/DataDirectory.h"
#include "Lifecycle/LifecycleProcessContext.h"
#include "Lifecycle/LifecycleReport.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Clock.h"
#include "Platform/Home.h"
#include "Platform/Processes.h"
#include "Platform/StandardStreams.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PromptResolution.h"
#include "Prompts/PromptSocket.h"

namespace vessamire::hook {

const Limits Limits::standard{};
static_assert(Limits{}.reportInputBytes == LifecycleReport::maximumInputBytes + 1);

namespace {

std::string dataDirectory() {
  return RoomSnapshotFile::directory(platform::processEnvironment(), platform::homeDirectory());
}

std::optional<AgentKind> reportingAgent(std::string_view name) {
  if (name == "claude") return AgentKind::claudeCode;
  if (name == "codex") return AgentKind::codex;
  return std::nullopt;
}

// Signals keep their default handling here: the agent waits for nothing
// from this mode but its end.
int report(AgentKind agent) {
  const auto input = platform::readStandardInput(Limits::standard.reportInputBytes, Limits::standard.reportChunkBytes);
  if (input.failed) return ExitStatus::success;
  const auto ancestry = LifecycleProcessContext::ancestry();
  const auto report = LifecycleReport::normalize(input.bytes, agent, platform::processEnvironment(), ancestry,
                                                 platform::wallClockNow());
  if (!report) return ExitStatus::success;
  // A report that cannot be stored is lost; the agent must not hear of it.
  [[maybe_unused]] const auto written = LifecycleReportFile::write(*report, dataDirectory());
  return ExitStatus::success;
}

int relay() {
  // The parent is taken first: if the agent goes while the input is read,
  // the wait below notices at its first check.
  const int32_t parent = platform::parentProcessID();
  const double startedAt = platform::monotonicUptime();
  platform::ignoreBrokenPipe();

  const auto& limits = PermissionRelay::Limits::standard;
  const auto input = platform::readStandardInput(limits.inputBytes + 1, Limits::standard.relayChunkBytes);
  if (input.failed || input.reachedLimit) return ExitStatus::success;
  const auto line = PermissionRelay::requestLine(input.bytes, limits);
  if (!line) return ExitStatus::success;

  const std::string socket = PromptSocket::url(dataDirectory());
  PermissionRelay::Wait wait(parent, startedAt, PromptResolution::make(input.bytes));
  const auto reply = PromptSocket::ask(*line, socket, PromptSocket::defaultCheckInterval, [&] {
    return wait.isWanted(platform::parentProcessID(), platform::monotonicUptime());
  });
  if (reply) {
    // Standard output may be closed by now; the agent then hears nothing.
    [[maybe_unused]] const bool written = platform::writeStandardOutput(*reply + "\n");
  }
  return ExitStatus::success;
}

}  // namespace

std::string usageText() {
  return "Usage: lumbra-hook [--report claude|codex]\n\n"
         "Reports agent lifecycle events with --report; handles Claude Code permission requests with no arguments. "
         "Configure hooks in " +
         std::string(AppIdentity::defaultName) + "'s Settings.\n";
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return relay();
  const std::string& first = arguments[0];
  if (first != "--report") {
    [[maybe_unused]] const bool written = platform::writeStandardError(usageText());
    return first == "--help" || first == "-h" ? ExitStatus::success : ExitStatus::usage;
  }
  if (arguments.size() != 2) return ExitStatus::success;
  if (const auto agent = reportingAgent(arguments[1])) return report(*agent);
  return ExitStatus::success;
}

}  // namespace vessamire::hook
