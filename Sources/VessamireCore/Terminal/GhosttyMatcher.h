// Which of Ghostty's terminals is an agent's. Ghostty's scripting names its
// terminals by id and working directory, not by device, so the agent's
// device is tied to folders through the process tree below Ghostty: the
// working directories of the agent, shells and agents on each device. The
// one terminal in a folder of the agent's device wins, unless that folder
// is also another device's (two tabs in one folder cannot be told apart).
// Pure and total.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Jump/RunningProcess.h"
#include "Terminal/TerminalSeat.h"
#include "Terminal/TerminalTypingError.h"

namespace vessamire {

struct GhosttyTerminal {
  std::string id;
  // As Ghostty reports it, before path resolution.
  std::string workingDirectory;
  bool operator==(const GhosttyTerminal&) const = default;
};

// Puts a directory Ghostty reports into the form the process table uses
// (for example with symbolic links resolved). Must be safe on any thread.
using ResolvePath = std::function<std::string(const std::string&)>;

namespace GhosttyMatcher {

// unsupported (not a Ghostty seat, or no device), tabNotFound (no folder
// known for the device, or no terminal in one), ambiguousTab (several
// terminals, or the folder is also another device's), or the terminal.
[[nodiscard]] Expected<GhosttyTerminal, TerminalTypingError> terminal(const TerminalSeat& seat,
                                                                      const std::vector<GhosttyTerminal>& terminals,
                                                                      const ProcessTable& table,
                                                                      const ResolvePath& resolvingPath);

}  // namespace GhosttyMatcher
}  // namespace vessamire
