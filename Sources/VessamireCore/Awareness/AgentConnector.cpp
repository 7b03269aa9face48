/*
 * Runs the agent's program step by step and turns each outcome into a connection state. The public
 * operations locate the program first and pass its path to `check` and `remove`, which share the
 * handling of runs that gave no output. Replacing another program's registration takes four runs
 * in order: get, remove, add, get.
 */
#include "Awareness/AgentConnector.h"

namespace vessamire {

namespace state = agentConnectionState;

AgentConnectionState AgentConnector::failed(CommandFailure failure) const {
  switch (failure) {
    case CommandFailure::timedOut: return state::Failed{cli.executableName + " did not answer in time."};
    case CommandFailure::couldNotStart: return state::Failed{cli.executableName + " could not be started."};
  }
  return state::Failed{cli.executableName + " could not be started."};
}

AgentConnectionState AgentConnector::check(const std::string& path) const {
  const auto output = run(path, cli.getArguments());
  if (!output) return failed(output.error());
  return cli.state(*output, helperPath, home);
}

// An empty result means success, so callers go on when they get none and return the state
// otherwise.
std::optional<AgentConnectionState> AgentConnector::remove(const std::string& path) const {
  const auto output = run(path, cli.removeArguments());
  if (!output) return failed(output.error());
  if (cli.removed(*output)) return std::nullopt;
  return state::Failed{AgentCLI::reason(*output)};
}

AgentConnectionState AgentConnector::status() const {
  const auto path = locate(cli.executableName);
  if (!path) return state::NotInstalled{};
  return check(*path);
}

AgentConnectionState AgentConnector::connect() const {
  const auto path = locate(cli.executableName);
  if (!path) return state::NotInstalled{};
  const AgentConnectionState current = check(*path);
  // After a failed check the present registration is unknown, so nothing is changed.
  if (std::holds_alternative<state::Connected>(current) || std::holds_alternative<state::Failed>(current)) {
    return current;
  }
  if (std::holds_alternative<state::ConnectedElsewhere>(current)) {
    // The old entry must be gone before the add; a refused removal ends the operation here.
    if (auto refused = remove(*path)) return std::move(*refused);
  }
  const auto added = run(*path, cli.addArguments(helperPath));
  if (!added) return failed(added.error());
  if (added->status != 0) return state::Failed{AgentCLI::reason(*added)};
  // Exit status 0 from the add is not taken as proof; the agent's own answer is.
  return check(*path);
}

AgentConnectionState AgentConnector::disconnect() const {
  const auto path = locate(cli.executableName);
  if (!path) return state::NotInstalled{};
  // No check comes before the removal, as an absent server counts as removed anyway.
  if (auto refused = remove(*path)) return std::move(*refused);
  return check(*path);
}

}  // namespace vessamire
