// The `locate` and `run` that AgentConnector needs, done for real: an
// agent's program is looked for among AgentCLILocator's candidates (the
// first executable regular file wins), then asked of the user's login
// shell; it runs with the caller's environment but a PATH from
// AgentCLILocator::searchPath and the mark of OwnAgentRun (so that the
// hooks it fires report no session), both its streams read, under a
// time-out.
//
//   AgentPrograms programs{home, environment};
//   AgentConnector connector{cli, helperPath, home, programs.locator(), programs.runner()};
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Awareness/AgentConnector.h"
#include "Foundation/Environment.h"

namespace vessamire {

struct AgentPrograms {
  struct Timing {
    double loginShell = 10;  // seconds the login shell may take to answer
    double program = 60;     // seconds one `mcp` command may take
    static const Timing standard;
  };

  std::string home;
  Environment environment;  // the app's: PATH, SHELL and what the programs inherit
  Timing timing = Timing::standard;

  // The program's path, or none when no candidate and no login shell names
  // an executable file. The shell is SHELL when absolute, else /bin/sh.
  std::optional<std::string> locate(const std::string& executable) const;
  // Runs `path`; a program that could not be started is `couldNotStart`,
  // one ended by a signal (the time-out's or another) `timedOut`.
  Expected<AgentCLIOutput, CommandFailure> run(const std::string& path, const std::vector<std::string>& arguments) const;

  AgentConnector::Locate locator() const;
  AgentConnector::Run runner() const;
};

}  // namespace vessamire
