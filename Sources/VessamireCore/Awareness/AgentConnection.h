// How lumbra-mcp is registered with each coding agent as the MCP server
// "lumbra": one command line to run in a terminal (Claude Code, Codex) or
// one JSON snippet to add to the agent's configuration file (OpenCode,
// Cursor), with a short instruction for the user. pi has no MCP support of
// its own: its connection is one sentence saying so, with nothing to run.
// Pure text: nothing is run, read or written. The path of lumbra-mcp is the
// only variable part.
//
//   for (const auto& connection : AgentConnection::all("/opt/lumbra/lumbra-mcp"))
//     show(connection.instruction(), connection.text);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Sessions/AgentKind.h"

namespace vessamire {

struct AgentConnection {
  // `text` is a JSON snippet for `file`, written as the user sees it ("~/…").
  struct Configuration {
    std::string file;
    bool operator==(const Configuration&) const = default;
  };
  // `text` is one shell command line.
  struct Command {
    bool operator==(const Command&) const = default;
  };
  // `text` is one sentence telling the user the agent cannot take the server.
  struct Unsupported {
    bool operator==(const Unsupported&) const = default;
  };
  using Kind = std::variant<Configuration, Command, Unsupported>;

  static constexpr std::string_view serverName = "lumbra";

  AgentKind agent = AgentKind::claudeCode;
  Kind kind = Command{};
  std::string text;

  bool operator==(const AgentConnection&) const = default;
  AgentKind id() const { return agent; }

  // "Add to <file>" for a snippet, "Run in a terminal" for a command line,
  // "Not available" for an agent that cannot take the server.
  std::string instruction() const;

  // The agent's connection; none for Grok Bot and Warp.
  static std::optional<AgentConnection> connection(AgentKind agent, const std::string& helperPath);
  // Every agent's connection, in the order of AgentKind.
  static std::vector<AgentConnection> all(const std::string& helperPath);
};

}  // namespace vessamire
