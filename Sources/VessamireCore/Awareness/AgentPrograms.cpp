/*
 * Finds an agent's program on disk and runs it with its output captured. A caller asks locate for
 * a path and hands that path to run; locator and runner wrap the two as function objects for
 * AgentConnector. locate starts a login shell only when no candidate on disk will do. Both go
 * through platform::runCommand, each with its own time-out, and report trouble in the return
 * value: an empty optional or a CommandFailure.
 */
#include "Awareness/AgentPrograms.h"

#include "Awareness/AgentCLILocator.h"
#include "Awareness/OwnAgentRun.h"
#include "Platform/Commands.h"
#include "Platform/FileCreation.h"

namespace vessamire {

const AgentPrograms::Timing AgentPrograms::Timing::standard{};

namespace {

std::optional<std::string> pathValue(const Environment& environment) {
  const auto found = environment.find("PATH");
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::string> AgentPrograms::locate(const std::string& executable) const {
  // Only a bare name is looked up; an empty one or one with a slash ends here, before a shell is
  // started.
  if (executable.empty() || executable.find('/') != std::string::npos) return std::nullopt;
  for (const auto& candidate : AgentCLILocator::candidates(executable, home, pathValue(environment))) {
    if (platform::isExecutableFile(candidate)) return candidate;
  }
  const auto shell = nonEmptyValue(environment, "SHELL");
  platform::CommandRequest request{.executable = shell && shell->front() == '/' ? *shell : std::string("/bin/sh"),
                                   .arguments = AgentCLILocator::loginShellArguments(executable),
                                   .environment = environment,
                                   .timeout = timing.loginShell};
  const auto finished = platform::runCommand(request);
  // The exit code is not looked at: the output must yield a path, and the check below must find an
  // executable file there.
  if (!finished || finished->ending != platform::FinishedCommand::Ending::exited) return std::nullopt;
  auto found = AgentCLILocator::path(finished->standardOutput, executable);
  if (!found || !platform::isExecutableFile(*found)) return std::nullopt;
  return found;
}

Expected<AgentCLIOutput, CommandFailure> AgentPrograms::run(const std::string& path,
                                                            const std::vector<std::string>& arguments) const {
  Environment childEnvironment = environment;
  // Set on a copy, so the environment member stays as it was for the next call.
  childEnvironment["PATH"] = AgentCLILocator::searchPath(path, home, pathValue(environment));
  // Whatever hooks the agent fires during this run are ours, not a session.
  childEnvironment[OwnAgentRun::variable] = OwnAgentRun::value;
  const platform::CommandRequest request{.executable = path,
                                         .arguments = arguments,
                                         .environment = childEnvironment,
                                         .capturesStandardError = true,
                                         .timeout = timing.program};
  auto finished = platform::runCommand(request);
  if (!finished) return CommandFailure::couldNotStart;
  switch (finished->ending) {
    case platform::FinishedCommand::Ending::signalled: return CommandFailure::timedOut;
    case platform::FinishedCommand::Ending::exited:
      // A non-zero exit code is still a value here, left for the caller to judge.
      return AgentCLIOutput{static_cast<int32_t>(finished->code), std::move(finished->standardOutput),
                            std::move(finished->standardError)};
  }
  return CommandFailure::timedOut;
}

AgentConnector::Locate AgentPrograms::locator() const {
  // The copy of the whole struct keeps the function usable after this object is gone; later
  // changes to home or timing do not reach it.
  return [programs = *this](const std::string& executable) { return programs.locate(executable); };
}

AgentConnector::Run AgentPrograms::runner() const {
  return [programs = *this](const std::string& path, const std::vector<std::string>& arguments) {
    return programs.run(path, arguments);
  };
}

}  // namespace vessamire
