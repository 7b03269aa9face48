// Whether the process a session's agent ran in still runs: the pid names a
// live process (not one that only waits for its parent to collect it)
// whose start time is the one named, by the rule every program uses to
// agree on a process (ProcessReference::is), so a pid the system handed
// on to another program does not count. One read of /proc/<pid>/stat.
//
//   if (!ProcessLiveness::runs(*report.process)) gone.insert(report.sessionID());
#pragma once

#include "Awareness/ProcessReference.h"

namespace vessamire::watch::ProcessLiveness {

// True while the process runs; a reference without a start time is
// satisfied by any live process of its pid.
[[nodiscard]] bool runs(const ProcessReference& reference);

}  // namespace vessamire::watch::ProcessLiveness
