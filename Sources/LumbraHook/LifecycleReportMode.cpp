#include "Awareness/DataDirectory.h"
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
  const auto ancestry = LifecycleProcessContext::ancestry();
  const auto report = LifecycleReport::normalize(input.bytes, agent, platform::processEnvironment(), ancestry,
                                                 platform::wallClockNow());
  if (!report) return ExitStatus::success;
  // A report that cannot be stored is lost; the agent must not hear of it.
  const auto directory = RoomSnapshotFile::directory(platform::processEnvironment(), platform::homeDirectory());
  [[maybe_unused]] const auto written = LifecycleReportFile::write(*report, directory);
  return ExitStatus::success;
}

}  // namespace vessamire::hook
