/*
 * Checks the text offered for connecting each agent to the helper at a given path: a shell command
 * for Claude Code and Codex, a JSON snippet for OpenCode and Cursor, a plain sentence for pi, and
 * nothing for the other kinds tested. The path is the only variable part, so the cases mostly
 * exercise quoting, which follows shell rules in commands and JSON rules in snippets. A second
 * test covers the full list with the kind and instruction that go with each text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Awareness/AgentConnection.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentConnectionTests {

using Command = AgentConnection::Command;
using Configuration = AgentConnection::Configuration;
using Unsupported = AgentConnection::Unsupported;

// pi has no MCP support: no command to print, whatever the path.
constexpr const char* piText = "pi has no built-in MCP support, so Lumbra's room tools are not offered in pi.";

std::string textOf(AgentKind agent, const std::string& path) {
  const auto connection = AgentConnection::connection(agent, path);
  return connection ? connection->text : "<none>";
}

TEST(AgentConnection, WritesEachAgentsCommandLineOrSnippet) {
  struct Case {
    std::string path;
    AgentKind agent;
    std::string text;
  };
  // In a command, a plain path stays bare, while one that is empty or has a space, quote or
  // non-ASCII letter is put in single quotes. A quote inside closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'. In a snippet, double quotes and backslashes are
  // escaped, and the bytes of an accented letter pass through unchanged. The accented snippet is
  // an ordinary literal because raw strings do not process \x escapes.
  const std::vector<Case> cases = {
      {"/opt/tools/lumbra-mcp", AgentKind::claudeCode, "claude mcp add --scope user lumbra -- /opt/tools/lumbra-mcp"},
      {"/opt/tools/lumbra-mcp", AgentKind::codex, "codex mcp add lumbra -- /opt/tools/lumbra-mcp"},
      {"/opt/tools/lumbra-mcp", AgentKind::pi, piText},
      {"/opt/tools/lumbra-mcp", AgentKind::cursor,
       R"({ "mcpServers": { "lumbra": { "type": "stdio", "command": "/opt/tools/lumbra-mcp" } } })"},
      {"/opt/tools/lumbra-mcp", AgentKind::openCode,
       R"({ "mcp": { "lumbra": { "type": "local", "command": ["/opt/tools/lumbra-mcp"] } } })"},
      {"/Users/a b/lumbra-mcp", AgentKind::claudeCode, "claude mcp add --scope user lumbra -- '/Users/a b/lumbra-mcp'"},
      {"/Users/a b/lumbra-mcp", AgentKind::codex, "codex mcp add lumbra -- '/Users/a b/lumbra-mcp'"},
      {"/Users/a b/lumbra-mcp", AgentKind::pi, piText},
      {"", AgentKind::pi, piText},
      {"/Users/a b/lumbra-mcp", AgentKind::cursor,
       R"({ "mcpServers": { "lumbra": { "type": "stdio", "command": "/Users/a b/lumbra-mcp" } } })"},
      {"/Users/a b/lumbra-mcp", AgentKind::openCode,
       R"({ "mcp": { "lumbra": { "type": "local", "command": ["/Users/a b/lumbra-mcp"] } } })"},
      {"/tmp/it's/lumbra-mcp", AgentKind::codex, "codex mcp add lumbra -- '/tmp/it'\\''s/lumbra-mcp'"},
      {"/tmp/caf\xC3\xA9/lumbra-mcp", AgentKind::claudeCode,
       "claude mcp add --scope user lumbra -- '/tmp/caf\xC3\xA9/lumbra-mcp'"},
      {"/tmp/caf\xC3\xA9/lumbra-mcp", AgentKind::cursor,
       "{ \"mcpServers\": { \"lumbra\": { \"type\": \"stdio\", \"command\": \"/tmp/caf\xC3\xA9/lumbra-mcp\" } } }"},
      {"/tmp/say \"hi\"\\/lumbra-mcp", AgentKind::cursor,
       R"({ "mcpServers": { "lumbra": { "type": "stdio", "command": "/tmp/say \"hi\"\\/lumbra-mcp" } } })"},
      {"", AgentKind::codex, "codex mcp add lumbra -- ''"},
      {"", AgentKind::openCode, R"({ "mcp": { "lumbra": { "type": "local", "command": [""] } } })"},
      {"/x", AgentKind::grokBot, "<none>"},
      {"/x", AgentKind::warp, "<none>"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path);
    EXPECT_EQ(textOf(each.agent, each.path), each.text);
  }
}

TEST(AgentConnection, ListsFiveConnectionsWithTheirKindsAndInstructions) {
  const auto all = AgentConnection::all("/opt/tools/lumbra-mcp");
  // Must stop the test on a mismatch: the loop below runs over the actual list and indexes three
  // expected lists of five entries.
  ASSERT_EQ(all.size(), 5u);
  // The three lists run in parallel, so entry i of each describes the same connection. Their order
  // is the order in which the connections are listed.
  const std::vector<AgentKind> agents = {AgentKind::claudeCode, AgentKind::codex, AgentKind::openCode,
                                         AgentKind::cursor, AgentKind::pi};
  // A configuration carries the file to edit, with the tilde left unexpanded because it is shown
  // to the user. The instruction repeats it after "Add to".
  const std::vector<AgentConnection::Kind> kinds = {Command{}, Command{},
                                                    Configuration{"~/.config/opencode/opencode.json"},
                                                    Configuration{"~/.cursor/mcp.json"}, Unsupported{}};
  const std::vector<std::string> instructions = {"Run in a terminal", "Run in a terminal",
                                                 "Add to ~/.config/opencode/opencode.json",
                                                 "Add to ~/.cursor/mcp.json", "Not available"};
  for (size_t i = 0; i < all.size(); ++i) {
    // The id is the agent kind itself, so it can identify an entry only while each kind is listed
    // once.
    EXPECT_EQ(all[i].id(), agents[i]);
    EXPECT_EQ(all[i].kind, kinds[i]);
    EXPECT_EQ(all[i].instruction(), instructions[i]);
  }
  // The list entry and the single lookup must agree for the same path. The next check shows that a
  // different path makes the connections unequal.
  EXPECT_EQ(all[0], *AgentConnection::connection(AgentKind::claudeCode, "/opt/tools/lumbra-mcp"));
  EXPECT_NE(all[0], *AgentConnection::connection(AgentKind::claudeCode, "/opt/tools/other"));
}

}  // namespace agentConnectionTests
}  // namespace
}  // namespace vessamire
