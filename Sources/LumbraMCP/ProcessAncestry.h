// lumbra-mcp's ancestor processes, read afresh from /proc on every call:
// the agent that started it is among them, and their working directories
// name the projects it may be working on.
#pragma once

#include <string>
#include <vector>

#include "Jump/RunningProcess.h"

namespace vessamire::mcp::ProcessAncestry {

// The parent, its parent and so on, nearest first, with their working
// directories; at most 64, never pid 0 or 1, ending at a cycle or at a
// process that cannot be read (AncestorWalk.h).
std::vector<RunningProcess> parents();

// Candidate project names: the last components of the ancestors' working
// directories, nearest first, then of lumbra-mcp's own; each once, "/" and
// empty names left out.
std::vector<std::string> directoryNames();
// The same names from ancestors already read.
std::vector<std::string> directoryNames(const std::vector<RunningProcess>& parents);

}  // namespace vessamire::mcp::ProcessAncestry
