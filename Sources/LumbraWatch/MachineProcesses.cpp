#include "MachineProcesses.h"

#include "Foundation/PathComponents.h"
#include "Foundation/Text.h"
#include "Jump/AncestorWalk.h"
#include "Jump/JumpResolver.h"
#include "Platform/Processes.h"

namespace vessamire::watch::MachineProcesses {

namespace {

// Processes that hold terminals without being where a session is shown:
// the multiplexers' servers (their attached clients say where), shells and
// starters, and the ssh daemon (a remote session has no window here).
bool mayStandForApplication(const RunningProcess& process) {
  const std::string name = text::lowercased(process.name);
  return !JumpResolver::multiplexers().contains(name) && !JumpResolver::shells().contains(name) && name != "sshd" &&
         name != "sshd-session";
}

}  // namespace

std::set<int32_t> windowApplications(const std::vector<RunningProcess>& processes) {
  std::set<int32_t> parentsOfTerminals;
  for (const RunningProcess& process : processes) {
    if (process.tty) parentsOfTerminals.insert(process.parentPID);
  }
  std::set<int32_t> applications;
  for (const RunningProcess& process : processes) {
    if (process.pid < 2 || process.tty || !parentsOfTerminals.contains(process.pid)) continue;
    if (mayStandForApplication(process)) applications.insert(process.pid);
  }
  return applications;
}

namespace {

// Kernel threads run no agent and hold no terminal, and they are most of
// the pids there are.
AncestorWalk::Details machineTableDetails() {
  return AncestorWalk::Details{.userID = platform::effectiveUserID(),
                               .terminal = true,
                               .workingDirectory = true,
                               .kernelThreads = false};
}

}  // namespace

ProcessTable read() {
  const AncestorWalk::Details details = machineTableDetails();
  ProcessTable table;
  for (const int32_t pid : platform::processIDs()) {
    // A pid without an executable (a kernel thread, a process that ended)
    // is passed over at the cost of one look instead of its record's three.
    if (!platform::mayHaveExecutable(pid)) continue;
    if (auto process = AncestorWalk::read(pid, details)) table.processes.push_back(std::move(*process));
  }
  table.guiApplicationPIDs = windowApplications(table.processes);
  return table;
}

ProcessTable agents() {
  const AncestorWalk::Details details = machineTableDetails();
  ProcessTable table;
  for (const int32_t pid : platform::processIDs()) {
    const auto executable = platform::processExecutable(pid);
    if (!executable) continue;
    // The name the record would give, from the same path; where the path
    // cannot be read or names no file, the record's own name decides.
    const auto components = pathComponents(*executable);
    if (!components.empty() && !components.back().empty()) {
      RunningProcess named;
      named.name = std::string(components.back());
      named.arguments = platform::processArguments(pid);
      if (!JumpResolver::isAnyAgent(named)) continue;
    }
    if (auto process = AncestorWalk::read(pid, details); process && JumpResolver::isAnyAgent(*process)) {
      table.processes.push_back(std::move(*process));
    }
  }
  return table;
}

}  // namespace vessamire::watch::MachineProcesses
