/*
 * Walks up from the parent process with AncestorWalk and derives candidate project names from the
 * working directories found.
 */
#include "ProcessAncestry.h"

#include "Jump/AncestorWalk.h"
#include "Platform/Processes.h"

namespace vessamire::mcp::ProcessAncestry {

std::vector<RunningProcess> parents() {
  return AncestorWalk::walk(platform::parentProcessID(), {platform::currentProcessID()}, [](int32_t pid) {
    return AncestorWalk::read(pid, AncestorWalk::Details{.workingDirectory = true});
  });
}

std::vector<std::string> directoryNames() { return directoryNames(parents()); }

std::vector<std::string> directoryNames(const std::vector<RunningProcess>& parents) {
  // The walk starts at the parent, so this process's own directory has to be passed separately.
  return AncestorWalk::directoryNames(parents, platform::processWorkingDirectory(platform::currentProcessID()));
}

}  // namespace vessamire::mcp::ProcessAncestry
