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

std::vector<int32_t> kernelThreadIDs() {
  std::optional<int32_t> kthreadd;
  std::vector<platform::ProcessRecord> records;
  for (const int32_t pid : platform::processIDs()) {
    auto record = platform::processRecord(pid);
    if (!record) continue;
    if (record->shortName == "kthreadd" && record->parentPID == 0) kthreadd = pid;
    records.push_back(std::move(*record));
  }
  std::vector<int32_t> threads;
  if (!kthreadd) return threads;
  for (const auto& record : records) {
    if (record.pid == *kthreadd || record.parentPID == *kthreadd) threads.push_back(record.pid);
  }
  return threads;
}

}  // namespace vessamire::testing
