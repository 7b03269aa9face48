/*
 * Turns the argument list and environment into an Invocation, a request for the usage text, or the
 * first error found. Options are first collected into a map, which settles syntax and duplicates;
 * the fields are then filled from that map, with the environment consulted only where an option is
 * absent. The program search runs last, and only when neither the option nor its variable names a
 * path.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "HerdrSearch.h"

namespace vessamire::herdr {

// The header's extern declaration gives this const array external linkage; without it the name
// would be local to this file.
const char usageText[] =
    "Usage: lumbra-herdr <resolve|focus> --socket PATH [--pane-id ID | --session-id ID]\n"
    "                    [--terminal-id ID] [--agent claude|codex] [--herdr-bin PATH]\n"
    "\n"
    "Resolve an agent's Herdr pane or focus it across attached clients.\n"
    "Socket and pane default to HERDR_SOCKET_PATH and HERDR_PANE_ID.\n"
    "An explicit session ID resolves by native session unless --pane-id is supplied.\n"
    "Success is JSON on stdout; errors are JSON on stderr with exit status 1.\n";

namespace {

constexpr std::array<const char*, 6> optionNames{"--socket",      "--pane-id", "--session-id",
                                                 "--terminal-id", "--agent",   "--herdr-bin"};

BridgeError wrongVerb() {
  return {"invalid_arguments", "Choose resolve or focus. Run lumbra-herdr --help for usage."};
}
BridgeError badOption(const std::string& argument) {
  return {"invalid_arguments", "Invalid or incomplete option: " + argument + "."};
}
BridgeError missingSocket() { return {"missing_socket", "Provide --socket or run from a Herdr pane."}; }
BridgeError herdrNotFound() {
  return {"herdr_unavailable", "Install Herdr or provide --herdr-bin with its absolute path."};
}

std::optional<std::string> lookUp(const std::map<std::string, std::string>& table, const std::string& key) {
  const auto found = table.find(key);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// Refusing a leading "--" keeps a forgotten value from swallowing the next option; a value such as
// "-x" still passes.
bool isUsableValue(const std::string& value) { return !value.empty() && value.rfind("--", 0) != 0; }

}  // namespace

CommandLineReading readCommandLine(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment) {
  // Help wins wherever it stands, even after a wrong verb or in the place of an option's value.
  const bool asksHelp = std::any_of(arguments.begin(), arguments.end(),
                                    [](const std::string& argument) { return argument == "--help" || argument == "-h"; });
  if (arguments.empty() || asksHelp) return ShowUsage{};

  Invocation invocation;
  if (arguments[0] == "resolve") invocation.verb = Verb::resolve;
  else if (arguments[0] == "focus") invocation.verb = Verb::focus;
  else return wrongVerb();

  std::map<std::string, std::string> options;
  for (size_t at = 1; at < arguments.size(); at += 2) {
    const std::string& option = arguments[at];
    const bool known = std::find(optionNames.begin(), optionNames.end(), option) != optionNames.end();
    // The bounds test must precede the read of the value: for "resolve --socket", at + 1 is 2 and
    // equals the size, so the option is reported as incomplete.
    if (!known || options.count(option) || at + 1 >= arguments.size() || !isUsableValue(arguments[at + 1])) {
      return badOption(option);
    }
    options[option] = arguments[at + 1];
  }

  std::optional<std::string> socket = lookUp(options, "--socket");
  if (!socket) socket = lookUp(environment, "HERDR_SOCKET_PATH");
  // Option values are never empty by now, so the empty case can come only from the environment.
  if (!socket || socket->empty()) return missingSocket();
  invocation.socket = *socket;

  invocation.target.sessionID = lookUp(options, "--session-id");
  invocation.target.agent = lookUp(options, "--agent");
  invocation.target.terminalID = lookUp(options, "--terminal-id");
  invocation.target.paneID = lookUp(options, "--pane-id");
  // An explicit session id outweighs the pane Herdr says we run in.
  if (!invocation.target.paneID && !invocation.target.sessionID) {
    // Also applies when only --terminal-id or --agent was given; an empty variable is passed on as
    // an empty pane id, not as none.
    invocation.target.paneID = lookUp(environment, "HERDR_PANE_ID");
  }

  std::optional<std::string> herdr = lookUp(options, "--herdr-bin");
  if (!herdr) herdr = lookUp(environment, "HERDR_BIN_PATH");
  if (!herdr) herdr = findHerdr(lookUp(environment, "PATH"));
  // A HERDR_BIN_PATH that is set but empty or relative ends here and does not fall back to the
  // PATH search. A relative path found through PATH is refused too.
  if (!herdr || herdr->empty() || herdr->front() != '/') return herdrNotFound();
  invocation.herdrPath = *herdr;
  return invocation;
}

}  // namespace vessamire::herdr
