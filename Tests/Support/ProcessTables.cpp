#include "ProcessTables.h"

#include <map>

#include "Jump/AncestorWalk.h"
#include "Platform/Processes.h"

namespace vessamire::testing {

ProcessTable liveProcessTable(int32_t root) {
  // Every process read as the host reads its table, without its user filter.
  std::map<int32_t, RunningProcess> all;
  for (const int32_t pid : platform::processIDs()) {
    if (auto process = AncestorWalk::read(pid, {.terminal = true, .workingDirectory = true})) {
      all.emplace(pid, std::move(*process));
    }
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
