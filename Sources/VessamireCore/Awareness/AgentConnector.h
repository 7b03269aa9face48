// Checks, adds and removes the registration of lumbra-mcp as the MCP server
// "lumbra" with Claude Code or Codex, through the agents' own programs
// (`mcp get`, `mcp add`, `mcp remove`). It starts no process and searches
// no disk itself: it is handed `locate` (program name → path, or none) and
// `run` (path and arguments → status and both streams), which must be safe
// to call from any thread; AgentPrograms supplies real ones. It keeps no
// state: every operation locates the program again and ends by asking the
// agent again, so a success is reported only when the agent itself now
// names our path. Commands of one operation run one after another.
//
//   AgentConnector connector{*AgentCLI::cli(AgentKind::codex), helperPath, home, locate, run};
//   AgentConnectionState state = connector.connect();
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Awareness/AgentCLI.h"
#include "Awareness/AgentConnectionState.h"
#include "Foundation/Expected.h"
#include "Terminal/CommandRunner.h"

namespace vessamire {

struct AgentConnector {
  using Locate = std::function<std::optional<std::string>(const std::string& executableName)>;
  // `CommandFailure::timedOut` for a program that did not end in time.
  using Run = std::function<Expected<AgentCLIOutput, CommandFailure>(const std::string& path,
                                                                     const std::vector<std::string>& arguments)>;

  AgentCLI cli;
  std::string helperPath;  // the absolute path of lumbra-mcp
  std::string home;        // expands "~" in the paths the agents report
  Locate locate;
  Run run;

  // `notInstalled`, or the state the agent's `mcp get` answer means.
  AgentConnectionState status() const;
  // Registers our path: nothing when already `connected` or the check
  // failed; a registration of another program is removed first; the answer
  // of a final check is the result.
  AgentConnectionState connect() const;
  // Removes the registration ("no such server" counts as removed); the
  // answer of a final check is the result.
  AgentConnectionState disconnect() const;

 private:
  AgentConnectionState check(const std::string& path) const;
  // None when the server is gone afterwards, else the failure state.
  std::optional<AgentConnectionState> remove(const std::string& path) const;
  AgentConnectionState failed(CommandFailure failure) const;
};

}  // namespace vessamire
