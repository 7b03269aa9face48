// Process tables for tests of jump resolution and pane matching: single
// processes as values, and a snapshot of the real processes below one
// process (a test's own tmux server), built the way the host builds its
// table: name from the executable's path, arguments, working directory,
// start time and terminal from /proc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Jump/RunningProcess.h"

namespace vessamire::testing {

// A process with no terminal, focus link or terminal context. Inline, so
// the benchmarks (which link no test support) use it too.
inline RunningProcess runningProcess(int32_t pid, int32_t parentPID, std::string name,
                                     std::vector<std::string> arguments = {},
                                     std::optional<std::string> workingDirectory = std::nullopt,
                                     std::optional<Time> startedAt = std::nullopt) {
  return RunningProcess{.pid = pid,
                        .parentPID = parentPID,
                        .name = std::move(name),
                        .arguments = std::move(arguments),
                        .workingDirectory = std::move(workingDirectory),
                        .startedAt = startedAt,
                        .tty = std::nullopt,
                        .readsTerminal = false,
                        .focusURL = std::nullopt,
                        .terminalContext = std::nullopt};
}

// `root` and every live process whose parents lead to it, in pid order;
// processes that vanish while the snapshot is taken are left out.
ProcessTable liveProcessTable(int32_t root);

// The kernel's threads as the system names them: kthreadd and the
// processes it started, found by their names and parents in /proc, not by
// their flags; none in a pid namespace that does not show them.
std::vector<int32_t> kernelThreadIDs();

}  // namespace vessamire::testing
