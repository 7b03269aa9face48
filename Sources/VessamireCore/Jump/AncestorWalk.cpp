/*
 * Follows parent pids upwards and gathers what is known about each process. walk() decides only
 * the order and when to stop, leaving the lookup to its reader; read() is such a lookup, built on
 * the platform's process records. directoryNames() then reduces a list of processes to distinct
 * folder names.
 */
#include "Jump/AncestorWalk.h"

#include <algorithm>

#include "Foundation/PathComponents.h"
#include "Platform/Processes.h"

namespace vessamire::AncestorWalk {

const Limits Limits::standard{};

std::vector<RunningProcess> walk(int32_t first, std::set<int32_t> seen, const Reader& read, const Limits& limits) {
  std::vector<RunningProcess> processes;
  int32_t pid = first;
  while (pid > 1) {
    // insert() reports false for a pid already in the set, which ends a cycle: from 40 with parent
    // 30, whose parent is 40 again, the result is 40, 30. `seen` is a copy, so the caller's set
    // stays unchanged.
    if (processes.size() >= limits.maximumProcesses || !seen.insert(pid).second) break;
    // Calling an empty std::function would throw, so a missing reader counts as an unreadable
    // process.
    auto process = read ? read(pid) : std::nullopt;
    if (!process) break;
    pid = process->parentPID;
    processes.push_back(std::move(*process));
  }
  return processes;
}

std::optional<RunningProcess> read(int32_t pid, const Details& details) {
  const auto record = platform::processRecord(pid);
  // Rejected processes return before their arguments or working directory are queried.
  if (!record || (details.userID && record->effectiveUserID != *details.userID)) return std::nullopt;
  if (record->isKernelThread && !details.kernelThreads) return std::nullopt;
  const auto components = pathComponents(record->executablePath);
  std::string name = components.empty() ? record->shortName : std::string(components.back());
  if (name.empty()) name = record->shortName;
  return RunningProcess{
      .pid = pid,
      .parentPID = record->parentPID,
      .name = std::move(name),
      .arguments = platform::processArguments(pid),
      .workingDirectory = details.workingDirectory ? platform::processWorkingDirectory(pid) : std::nullopt,
      .startedAt = TimeBase::fromUnixSeconds(record->startedAt),
      .tty = details.terminal ? record->terminal : std::nullopt,
      .readsTerminal = false,
      .focusURL = std::nullopt,
      .terminalContext = std::nullopt,
  };
}

std::optional<Time> runningStartTime(int32_t pid) {
  const auto startedAt = platform::runningProcessStartTime(pid);
  if (!startedAt) return std::nullopt;
  // Uses the same conversion as read(), which keeps the two start times comparable.
  return TimeBase::fromUnixSeconds(*startedAt);
}

std::vector<std::string> directoryNames(const std::vector<RunningProcess>& processes,
                                        const std::optional<std::string>& ownDirectory) {
  std::vector<std::string> names;
  const auto add = [&](const std::optional<std::string>& directory) {
    if (!directory) return;
    const auto components = pathComponents(*directory);
    if (components.empty()) return;  // "/" and the empty path name nothing
    std::string name(components.back());
    // The linear search keeps the order of first appearance: "/a/web", "/b/web" and an own
    // directory "/c/api" give "web", "api".
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (const auto& process : processes) add(process.workingDirectory);
  add(ownDirectory);
  return names;
}

}  // namespace vessamire::AncestorWalk
