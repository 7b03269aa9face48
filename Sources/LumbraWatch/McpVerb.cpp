/*
 * Reads an action and an agent name from the command line, then takes one of two paths. An agent
 * that AgentCLI knows goes to throughTheAgent, which runs one connector action and turns the
 * resulting state into a sentence and an exit status. Any other agent with a connection goes to
 * byHand, which prints text and changes nothing. On both paths a success is written to the output
 * stream and a failure to the error stream, in step with the exit status.
 */
#include "McpVerb.h"

#include <optional>
#include <string>
#include <variant>

#include "Awareness/AgentCLI.h"
#include "Awareness/AgentConnection.h"
#include "Awareness/AgentConnector.h"
#include "Awareness/AgentPrograms.h"
#include "Foundation/Overloaded.h"
#include "Platform/FileCreation.h"
#include "Platform/Home.h"
#include "SettingsVerbSupport.h"
#include "WatchCommand.h"

namespace vessamire::watch {

namespace {
namespace mcpVerbParts {

namespace state = agentConnectionState;

constexpr std::string_view helperName = "lumbra-mcp";

enum class Action { status, connect, disconnect };

// The match is exact and case-sensitive, so "Status" gives nullopt, which run turns into a refused
// command line.
std::optional<Action> actionNamed(std::string_view name) {
  if (name == "status") return Action::status;
  if (name == "connect") return Action::connect;
  if (name == "disconnect") return Action::disconnect;
  return std::nullopt;
}

// Where the registration stands, as one sentence; a failure is the
// connector's own reason.
std::string sentence(const AgentConnectionState& connection, const AgentCLI& cli) {
  // The visitor has a branch for each state, and a state added later will not compile until it has
  // one too. The branches that return literals name std::string because std::visit needs one
  // return type from all of them.
  return std::visit(Overloaded{
                        [](const state::ConnectedElsewhere& elsewhere) -> std::string {
                          // The path is optional: with "/opt/x" the sentence ends in ": /opt/x.",
                          // without one it stops after "program".
                          if (!elsewhere.path) return "Connected to another program.";
                          return "Connected to another program: " + *elsewhere.path + ".";
                        },
                        [](const state::Failed& failed) { return failed.reason; },
                        [](const state::Checking&) -> std::string { return "Checking…"; },
                        [&](const state::NotInstalled&) { return cli.executableName + " was not found."; },
                        [](const state::NotConnected&) -> std::string { return "Not connected."; },
                        [](const state::Connecting&) -> std::string { return "Connecting…"; },
                        [](const state::Disconnecting&) -> std::string { return "Disconnecting…"; },
                        [](const state::Connected&) -> std::string { return "Connected."; },
                    },
                    connection);
}

// Whether the action ended where it meant to: a status that could be read,
// a connect that the agent confirms, a disconnect that left nothing behind.
bool succeeded(Action action, const AgentConnectionState& connection) {
  // One state can mean success for one action and failure for another: NotConnected is a good
  // answer to status and disconnect, but a failed connect. ConnectedElsewhere passes for status
  // alone.
  switch (action) {
    case Action::status: return !std::holds_alternative<state::Failed>(connection);
    case Action::connect: return std::holds_alternative<state::Connected>(connection);
    case Action::disconnect: return std::holds_alternative<state::NotConnected>(connection);
  }
  return false;
}

// OpenCode, Cursor and pi: what the Settings page shows, for the user to do.
int byHand(Action action, const AgentConnection& connection, const VerbContext& context) {
  // The text is the same for each action; only the stream and the exit status differ.
  const std::string lines = connection.instruction() + ":\n" + connection.text + "\n";
  if (action != Action::status) {
    context.error << lines;
    return ExitStatus::failure;
  }
  context.output << lines;
  return ExitStatus::success;
}

int throughTheAgent(Action action, const AgentCLI& cli, const std::optional<std::string>& helper,
                    const VerbContext& context) {
  // Only connect needs a helper that can be run. Status and disconnect go on without one, so a
  // registration can still be removed after the helper has gone. The message shows the path only
  // when there is one.
  if (action == Action::connect && (!helper || !platform::isExecutableFile(*helper))) {
    context.error << std::string(helperName) + " was not found beside lumbra-watch" +
                         (helper ? " (" + *helper + ")" : std::string()) + ", so it was not registered.\n";
    return ExitStatus::failure;
  }
  const std::string home = platform::homeDirectory(context.environment);
  const AgentPrograms programs{home, context.environment};
  // An empty helper path gets this far for status and disconnect only, as connect has returned
  // above.
  const AgentConnector connector{cli, helper.value_or(""), home, programs.locator(), programs.runner()};
  AgentConnectionState connection = state::Checking{};
  switch (action) {
    case Action::status: connection = connector.status(); break;
    case Action::connect: connection = connector.connect(); break;
    case Action::disconnect: connection = connector.disconnect(); break;
  }
  if (!succeeded(action, connection)) {
    context.error << sentence(connection, cli) << "\n";
    return ExitStatus::failure;
  }
  context.output << sentence(connection, cli) << "\n";
  return ExitStatus::success;
}

int run(const Verb& verb, std::span<const std::string> arguments, const VerbContext& context) {
  // The size is tested before either argument is read, so a short command line is never indexed.
  // Three words, as in "status codex now", are refused as well.
  const auto action = arguments.size() == 2 ? actionNamed(arguments[0]) : std::nullopt;
  const auto agent = arguments.size() == 2 ? typedAgent(arguments[1]) : std::nullopt;
  const auto helper = besideThisProgram(helperName);
  const auto connection = agent ? AgentConnection::connection(*agent, helper.value_or("")) : std::nullopt;
  // An unknown agent leaves connection empty, so this test also guards the use of *agent below.
  if (!action || !connection) return refuseCommandLine(verb, context);
  if (const auto cli = AgentCLI::cli(*agent)) return throughTheAgent(*action, *cli, helper, context);
  return byHand(*action, *connection, context);
}

}  // namespace mcpVerbParts
}  // namespace

const Verb& mcpVerb() {
  // Built at the first call. The function inside calls mcpVerb() again only when the verb is run,
  // by which time the static is complete.
  static const Verb verb{
      "mcp",
      "       lumbra-watch mcp status|connect|disconnect claude|codex|opencode|cursor|pi\n",
      [](std::span<const std::string> arguments, const VerbContext& context) {
        return mcpVerbParts::run(mcpVerb(), arguments, context);
      },
  };
  return verb;
}

}  // namespace vessamire::watch
