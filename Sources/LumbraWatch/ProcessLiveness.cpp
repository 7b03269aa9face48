/*
 * Looks up the pid's start time and lets ProcessReference::is judge it; no start time means not
 * running.
 */
#include "ProcessLiveness.h"

#include "Jump/RunningProcess.h"
#include "Platform/Processes.h"

namespace vessamire::watch::ProcessLiveness {

bool runs(const ProcessReference& reference) {
  const auto startedAt = platform::runningProcessStartTime(reference.pid);
  if (!startedAt) return false;
  RunningProcess process;
  process.pid = reference.pid;
  // Converted from Unix seconds so both times share one base.
  process.startedAt = TimeBase::fromUnixSeconds(*startedAt);
  return reference.is(process);
}

}  // namespace vessamire::watch::ProcessLiveness
