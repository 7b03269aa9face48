#include "ProcessTables.h"

#include <charconv>
#include <filesystem>
#include <map>

#include "Platform/Directory.h"
#include "Platform/Processes.h"

namespace vessamire::testing {

ProcessTable liveProcessTable(int32_t root) {
  std::map<int32_t, RunningProcess> all;
  for (const auto& entry : platform::listDirectory("/proc").value_or(std::vector<platform::DirectoryEntry>{})) {
    int32_t pid = 0;
    const auto* end = entry.name.data() + entry.name.size();
    if (std::from_chars(entry.name.data(), end, pid).ptr != end || pid < 1) continue;
    const auto record = platform::processRecord(pid);
    if (!record) continue;
    std::optional<std::string> directory;
    std::error_code error;
    const auto cwd = std::filesystem::read_symlink("/proc/" + entry.name + "/cwd", error);
    if (!error) directory = cwd.string();
    const auto slash = record->executablePath.find_last_of('/');
    std::string name = slash == std::string::npos ? record->executablePath : record->executablePath.substr(slash + 1);
    RunningProcess process = runningProcess(pid, record->parentPID, name.empty() ? record->shortName : name,
                                            platform::processArguments(pid), directory,
                                            TimeBase::fromUnixSeconds(record->startedAt));
    process.tty = record->terminal;
    all.emplace(pid, std::move(process));
  }
  ProcessTable table;
  for (const auto& [pid, process] : all) {
    // Below `root`: its parents lead there (a bounded walk: pids may cycle
    // in a snapshot taken while processes come and go).
    int32_t current = pid;
    for (size_t step = 0; step < all.size() && current != root; ++step) {
      const auto found = all.find(current);
      if (found == all.end()) break;
      current = found->second.parentPID;
    }
    if (current == root) table.processes.push_back(process);
  }
  return table;
}

}  // namespace vessamire::testing
