/*
 * Links a seat's device to a Ghostty terminal through the folders they share. `foldersByDevice`
 * walks the process tree once and gathers a set of folders per device; `terminal` uses that map
 * twice, first to find terminals in the seat's own folders, then to reject a folder that another
 * device has too. Where several answers fit, it returns an error and does not choose.
 */
#include "Terminal/GhosttyMatcher.h"

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/Enum.h"
#include "Foundation/Text.h"
#include "Jump/AgentProcess.h"
#include "Terminal/PaneMatcher.h"

namespace vessamire::GhosttyMatcher {

namespace {

using FoldersByDevice = std::map<std::string, std::set<std::string>, std::less<>>;

// Other programs add no folder, so a build tool running elsewhere on the same device does not
// widen the set that terminals are matched against.
bool countsForItsFolder(const RunningProcess& process, int32_t agentPID) {
  if (process.pid == agentPID) return true;
  if (PaneMatcher::shells().contains(text::lowercased(process.name))) return true;
  for (const AgentKind kind : allCases<AgentKind>()) {
    if (JumpResolver::isAgent(process, kind)) return true;
  }
  return false;
}

// Working directories of the agent, shells and agents below the
// application, by device.
FoldersByDevice foldersByDevice(const TerminalSeat& seat, const ProcessTable& table) {
  std::unordered_map<int32_t, std::vector<const RunningProcess*>> children;
  // The pointers refer into `table.processes` and are used only within this function.
  for (const RunningProcess& process : table.processes) children[process.parentPID].push_back(&process);

  FoldersByDevice folders;
  // Starting with the application's pid as visited, together with the insert test below, stops
  // cycles in the parent links, such as a process listed as its own parent, from looping for ever.
  std::unordered_set<int32_t> visited{seat.applicationPID};
  std::vector<const RunningProcess*> work;
  if (const auto found = children.find(seat.applicationPID); found != children.end()) work = found->second;
  while (!work.empty()) {
    const RunningProcess* process = work.back();
    work.pop_back();
    if (!visited.insert(process->pid).second) continue;
    // Children are queued before the process itself is judged, so a shell below a process that
    // does not count is still found.
    if (const auto found = children.find(process->pid); found != children.end()) {
      work.insert(work.end(), found->second.begin(), found->second.end());
    }
    if (process->tty && process->workingDirectory && countsForItsFolder(*process, seat.agentPID)) {
      folders[*process->tty].insert(*process->workingDirectory);
    }
  }
  return folders;
}

}  // namespace

Expected<GhosttyTerminal, TerminalTypingError> terminal(const TerminalSeat& seat,
                                                        const std::vector<GhosttyTerminal>& terminals,
                                                        const ProcessTable& table, const ResolvePath& resolvingPath) {
  if (seat.app != TerminalApp::ghostty || !seat.tty) return TerminalTypingError::unsupported();
  const FoldersByDevice folders = foldersByDevice(seat, table);
  const auto own = folders.find(*seat.tty);
  if (own == folders.end() || own->second.empty()) return TerminalTypingError::tabNotFound();

  // Only the terminals' side is resolved; the process table's folders are compared as they stand.
  // Without a resolver the reported path is used unchanged.
  const auto resolve = [&](const std::string& path) { return resolvingPath ? resolvingPath(path) : path; };
  std::vector<const GhosttyTerminal*> candidates;
  for (const GhosttyTerminal& terminal : terminals) {
    if (!terminal.workingDirectory.empty() && own->second.contains(resolve(terminal.workingDirectory))) {
      candidates.push_back(&terminal);
    }
  }
  if (candidates.empty()) return TerminalTypingError::tabNotFound();
  // Candidates are counted over all folders of the device: with folders /a and /b, one terminal in
  // each is already ambiguous.
  if (candidates.size() > 1) return TerminalTypingError::ambiguousTab();

  const std::string folder = resolve(candidates.front()->workingDirectory);
  for (const auto& [device, deviceFolders] : folders) {
    // If ttys001 and ttys002 both have a shell in /a and a single terminal reports /a, it could
    // belong to either, so none is returned.
    if (device != *seat.tty && deviceFolders.contains(folder)) return TerminalTypingError::ambiguousTab();
  }
  return *candidates.front();
}

}  // namespace vessamire::GhosttyMatcher
