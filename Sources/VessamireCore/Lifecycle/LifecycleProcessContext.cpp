#include "Lifecycle/LifecycleProcessContext.h"

#include <set>

#include "Platform/Processes.h"

namespace vessamire::LifecycleProcessContext {

const Limits Limits::standard{};

namespace {
std::string lastComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::vector<RunningProcess> ancestry() {
  return ancestry(platform::parentProcessID(), platform::realUserID());
}

std::vector<RunningProcess> ancestry(int32_t pid, uint32_t userID, const Limits& limits) {
  std::vector<RunningProcess> processes;
  if (pid < 2) return processes;
  std::set<int32_t> visited;
  while (pid > 1) {
    if (processes.size() >= limits.maximumProcesses || !visited.insert(pid).second) break;
    const auto record = platform::processRecord(pid);
    if (!record || record->effectiveUserID != userID) break;
    const std::string name = record->executablePath.empty() ? record->shortName : lastComponent(record->executablePath);
    processes.push_back(RunningProcess{
        .pid = pid,
        .parentPID = record->parentPID,
        .name = name.empty() ? record->shortName : name,
        .arguments = platform::processArguments(pid),
        .workingDirectory = std::nullopt,
        .startedAt = TimeBase::fromUnixSeconds(record->startedAt),
        .tty = record->terminal,
        .readsTerminal = false,
        .focusURL = std::nullopt,
        .terminalContext = std::nullopt,
    });
    pid = record->parentPID;
  }
  return processes;
}

}  // namespace vessamire::LifecycleProcessContext
