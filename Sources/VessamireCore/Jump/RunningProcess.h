// A snapshot of the machine's processes. RunningProcess is one process as
// its builder saw it; ProcessTable is the whole snapshot in the host's
// listing order (which breaks ties when sessions are matched to processes)
// with the pids of the GUI applications. Values compare field by field,
// times exactly. Builders inside the library leave `readsTerminal` false
// and `focusURL` and `terminalContext` absent; the host application fills
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Lifecycle/LifecycleTerminalContext.h"

namespace vessamire {

struct RunningProcess {
  int32_t pid = 0;
  int32_t parentPID = 0;
  // The executable's name: the last component of its path, else the
  // kernel's short command name.
  std::string name;
  // The whole argument vector, argv[0] first; empty when unreadable.
  std::vector<std::string> arguments;
  std::optional<std::string> workingDirectory;
  std::optional<Time> startedAt;
  // The controlling terminal's device name without "/dev/".
  std::optional<std::string> tty;
  bool readsTerminal = false;
  std::optional<std::string> focusURL;
  std::optional<LifecycleTerminalContext> terminalContext;

  bool operator==(const RunningProcess&) const = default;
};

struct ProcessTable {
  std::vector<RunningProcess> processes;
  std::set<int32_t> guiApplicationPIDs;

  bool operator==(const ProcessTable&) const = default;
};

}  // namespace vessamire
