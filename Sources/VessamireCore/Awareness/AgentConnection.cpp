/*
 * Composes the text a user copies to register the server by hand, one connection for each agent
 * that has one. `connection` picks kind and text together, so `instruction` can derive its wording
 * from the kind alone, and `all` gathers the results. The helper path is quoted for the place it
 * lands in: as a shell word in command lines, as a JSON string in snippets.
 */
#include "Awareness/AgentConnection.h"

#include <nlohmann/json.hpp>

#include "Agents/ShellQuoting.h"
#include "Foundation/Enum.h"
#include "Foundation/Json.h"

namespace vessamire {

namespace {

// A JSON string literal with its quotation marks, slashes unescaped.
std::string jsonQuoted(const std::string& path) { return json::write(Json(path)); }

}  // namespace

namespace {

// Has one overload for each alternative of `Kind`; a new alternative without its own overload does
// not compile in `instruction`.
struct Instruction {
  std::string operator()(const AgentConnection::Configuration& configuration) const {
    return "Add to " + configuration.file;
  }
  std::string operator()(const AgentConnection::Command&) const { return "Run in a terminal"; }
  std::string operator()(const AgentConnection::Unsupported&) const { return "Not available"; }
};

}  // namespace

std::string AgentConnection::instruction() const { return std::visit(Instruction{}, kind); }

std::optional<AgentConnection> AgentConnection::connection(AgentKind agent, const std::string& helperPath) {
  const std::string name(serverName);
  switch (agent) {
    case AgentKind::claudeCode:
      return AgentConnection{agent, Command{}, "claude mcp add --scope user " + name + " -- " + shellQuotedPath(helperPath)};
    case AgentKind::codex:
      return AgentConnection{agent, Command{}, "codex mcp add " + name + " -- " + shellQuotedPath(helperPath)};
    case AgentKind::openCode:
      // Here "command" is an array, with the path as its only element; Cursor's snippet below
      // takes a plain string. For "/opt/x" this one ends in "command": ["/opt/x"] and the closing
      // braces.
      return AgentConnection{agent, Configuration{"~/.config/opencode/opencode.json"},
                             "{ \"mcp\": { \"" + name + "\": { \"type\": \"local\", \"command\": [" +
                                 jsonQuoted(helperPath) + "] } } }"};
    case AgentKind::cursor:
      return AgentConnection{agent, Configuration{"~/.cursor/mcp.json"},
                             "{ \"mcpServers\": { \"" + name + "\": { \"type\": \"stdio\", \"command\": " +
                                 jsonQuoted(helperPath) + " } } }"};
    case AgentKind::grokBot:
    case AgentKind::warp:
      return std::nullopt;
    case AgentKind::pi:
      // pi has no `mcp` command and starts no MCP servers.
      return AgentConnection{agent, Unsupported{},
                             "pi has no built-in MCP support, so Lumbra's room tools are not offered in pi."};
  }
  return std::nullopt;
}

// Agents without a connection are left out, so the list may be shorter than the list of kinds and
// an index into it is no AgentKind value.
std::vector<AgentConnection> AgentConnection::all(const std::string& helperPath) {
  std::vector<AgentConnection> connections;
  for (const auto agent : allCases<AgentKind>()) {
    if (auto each = connection(agent, helperPath)) connections.push_back(std::move(*each));
  }
  return connections;
}

}  // namespace vessamire
