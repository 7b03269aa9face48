#include "Awareness/DataDirectory.h"
#include "Awareness/OwnAgentRun.h"
#include "HookCommand.h"
#include "HookModes.h"
#include "Lifecycle/LifecycleProcessContext.h"
#include "Lifecycle/LifecycleReport.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Clock.h"
#include "Platform/Home.h"
#include "Platform/StandardStreams.h"

namespace vessamire::hook {

static_assert(Limits{}.reportInputBytes == LifecycleReport::maximumInputBytes + 1);

// Signals keep their default handling here: the agent waits for nothing
// from this mode but its end.
int reportLifecycle(AgentKind agent) {
  const auto& limits = Limits::standard;
  const auto input = platform::readStandardInput(limits.reportInputBytes, limits.reportChunkBytes);
  if (input.failed) return ExitStatus::success;
  // A run of the agent's program that the system started itself (an MCP
  // registration, say) is no session of the user's: its events are dropped.
  const auto environment = platform::processEnvironment();
  if (OwnAgentRun::marks(environment)) return ExitStatus::success;
  const auto ancestry = LifecycleProcessContext::ancestry();
  const auto report = LifecycleReport::normalize(input.bytes, agent, environment, ancestry,
                                                 platform::wallClockNow());
  if (!report) return ExitStatus::success;
  // A report that cannot be stored is lost; the agent must not hear of it.
  const auto directory = RoomSnapshotFile::directory(environment, platform::homeDirectory());
  [[maybe_unused]] const auto written = LifecycleReportFile::write(*report, directory);
  return ExitStatus::success;
}

}  // namespace vessamire::hook
