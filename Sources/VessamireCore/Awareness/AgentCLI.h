// The command-line programs of the two agents that can register an MCP
// server themselves (`claude`, `codex`): their argument lists for
// `mcp get`, `mcp add` and `mcp remove`, and the reading of their answers
// (the registered command, "No MCP server named", a one-sentence reason for
// a failure). The answers are outside text: every reading is total and
// bounded by the text's length, and reads invalid UTF-8 as U+FFFD.
//
//   auto cli = AgentCLI::cli(AgentKind::codex);
//   auto state = cli->state(output, "/opt/lumbra/lumbra-mcp", home);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/AgentConnectionState.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

// What one run of an agent's program gave.
struct AgentCLIOutput {
  int32_t status = 0;
  std::string standardOutput;
  std::string standardError;
  bool operator==(const AgentCLIOutput&) const = default;
};

struct AgentCLI {
  AgentKind agent = AgentKind::claudeCode;
  std::string executableName;  // "claude", "codex"
  bool operator==(const AgentCLI&) const = default;

  // Claude Code's and Codex's; none for the other agents.
  static std::optional<AgentCLI> cli(AgentKind agent);

  // Claude Code registers in the user scope; Codex answers `get` in JSON.
  std::vector<std::string> addArguments(const std::string& helperPath) const;
  std::vector<std::string> getArguments() const;
  std::vector<std::string> removeArguments() const;

  // The state one `mcp get` output means. `home` expands a leading "~".
  AgentConnectionState state(const AgentCLIOutput& output, const std::string& helperPath,
                             const std::string& home) const;
  // True when a `mcp remove` output means the server is gone.
  bool removed(const AgentCLIOutput& output) const;

  // The first non-empty line of standard error, else of standard output,
  // without terminal escape sequences and a leading "error:", cut to 140
  // characters (a line that is only "error:" is passed over); without any:
  // "The command exited with status N.".
  static std::string reason(const AgentCLIOutput& output);
  // The registered command in a `mcp get` standard output: from a JSON
  // object ("transport"."command", else "command"), else from the first
  // line that begins with "command:" in any letter case.
  static std::optional<std::string> command(std::string_view standardOutput);
  // Whether two program paths name the same path once "~" is expanded and
  // "." and ".." are resolved (symbolic links are not followed).
  static bool samePath(std::string_view a, std::string_view b, const std::string& home);
  // "No MCP server named" in either stream, in any letter case.
  static bool saysNoSuchServer(const AgentCLIOutput& output);

  // The text's lines, split at every newline character (CR LF is one
  // break), empty lines dropped.
  static std::vector<std::string_view> lines(std::string_view text);
};

}  // namespace vessamire
