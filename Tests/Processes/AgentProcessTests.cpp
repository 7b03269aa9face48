/*
 * Checks how a running process is recognised as an agent, from its name and arguments alone, and
 * how process records and tables compare. A table of cases feeds one parameterised test, which
 * asks about all agent kinds and not just the expected one. Smaller tests cover the file name rule
 * and the set of runtimes which that recognition relies on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Jump/AgentProcess.h"
#include "ProcessTables.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentProcessTests {

// The two numbers are the same for all processes made here, so differences between cases come from
// the name and the arguments.
RunningProcess process(std::string name, std::vector<std::string> arguments) {
  return testing::runningProcess(10, 1, std::move(name), std::move(arguments));
}

// An empty list of agents says that the process must not be taken for any kind.
struct AgentCase {
  const char* label;
  const char* name;
  std::vector<std::string> arguments;
  std::vector<AgentKind> agents;  // every kind the process is an agent of
};

class AgentTest : public ::testing::TestWithParam<AgentCase> {};

TEST_P(AgentTest, RecognisesExactlyTheExpectedKinds) {
  const auto& c = GetParam();
  const RunningProcess p = process(c.name, c.arguments);
  // Going through all kinds makes a wrong extra match fail as well as a missing one.
  for (const AgentKind kind : allCases<AgentKind>()) {
    const bool expected = std::find(c.agents.begin(), c.agents.end(), kind) != c.agents.end();
    EXPECT_EQ(JumpResolver::isAgent(p, kind), expected) << c.label << " as " << rawValue(kind);
  }
}

// Under a runtime, the first argument that is no option decides. For "node
// --max-old-space-size=4096 .../codex.js" the option is skipped and codex.js is cut to "codex".
// For "node --require hook.js /x/claude-code/cli.js" that argument is hook.js, so the later path
// does not count. In the same way "run" hides the script after it. The pi rule does not cut
// extensions: "/x/pi" matches and "/x/pi.js" does not.
INSTANTIATE_TEST_SUITE_P(
    Signatures, AgentTest,
    ::testing::ValuesIn(std::vector<AgentCase>{
        AgentCase{"capitalised name", "Claude", {}, {AgentKind::claudeCode}},
        AgentCase{"argv0 path before runtime rule", "node", {"/opt/homebrew/bin/codex"}, {AgentKind::codex}},
        AgentCase{"package marker", "node", {"node", "/usr/local/lib/node_modules/x/claude-code/cli.js"},
                  {AgentKind::claudeCode}},
        AgentCase{"options skipped, extension cut", "node",
                  {"node", "--max-old-space-size=4096", "/x/node_modules/@openai/codex/bin/codex.js"},
                  {AgentKind::codex}},
        AgentCase{"only the first script counts", "node", {"node", "--require", "hook.js", "/x/claude-code/cli.js"}, {}},
        AgentCase{"pi marker under bun", "bun", {"bun", "/x/pi-coding-agent/dist/cli.js"}, {AgentKind::pi}},
        AgentCase{"pi keeps its extension", "bun", {"bun", "/x/pi.js"}, {}},
        AgentCase{"pi by script name", "bun", {"bun", "/x/pi"}, {AgentKind::pi}},
        AgentCase{"other interpreter", "ruby", {"ruby", "claude.rb"}, {}},
        AgentCase{"cursor application", "Cursor", {"/Applications/Cursor.app/Contents/MacOS/Cursor"},
                  {AgentKind::cursor}},
        AgentCase{"cursor agent", "cursor-agent", {}, {AgentKind::cursor}},
        AgentCase{"runtime without arguments", "node", {}, {}},
        AgentCase{"runtime with only options", "deno", {"deno", "--allow-all", "--", "-x"}, {}},
        AgentCase{"hidden script file cut to its name", "node", {"node", "/x/.claude"}, {AgentKind::claudeCode}},
        AgentCase{"a subcommand is the first script", "deno", {"deno", "run", "/x/opencode.ts"}, {}},
        AgentCase{"script path lowercased before the marker", "deno", {"deno", "/X/OpenCode-AI/bin.ts"},
                  {AgentKind::openCode}},
        AgentCase{"opencode by name", "opencode", {"opencode"}, {AgentKind::openCode}},
        AgentCase{"runtime name lowercased", "Node", {"Node", "/x/codex.mjs"}, {AgentKind::codex}},
        AgentCase{"unrelated program", "zsh", {"-zsh"}, {}},
        AgentCase{"argv0 with trailing slash", "x", {"/bin/claude/"}, {AgentKind::claudeCode}},
        AgentCase{"grok and warp never", "grok", {"warp"}, {}}}),
    [](const auto& info) {
      // Test names may hold letters, digits and underscores, so "pi by script name" becomes
      // "pi_by_script_name". Labels must stay distinct after this, as duplicate names are
      // rejected.
      std::string name;
      // The cast keeps isalnum defined for bytes outside ASCII, which may be negative as plain
      // char.
      for (const char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(AgentTest, FileNameIsTheLastNonEmptyComponentLowercased) {
  // Trailing slashes are skipped, so "/a/b/" gives "b". A path of slashes alone has no component
  // and comes back whole. Lowercasing reaches beyond ASCII, as the last pair shows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/Local/bin/Claude", "claude"}, {"codex", "codex"}, {"/a/b/", "b"},
      {"", ""},                              {"///", "///"},  {"ÉTÉ/Ä", "ä"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(JumpResolver::fileName(path), expected) << path;
}

TEST(AgentTest, RuntimesAreNodeBunAndDeno) {
  EXPECT_EQ(JumpResolver::runtimes(), (std::set<std::string, std::less<>>{"bun", "deno", "node"}));
}

// The copy is reset to a before the next field is changed, so a field that equality leaves out
// cannot hide behind an earlier difference.
TEST(ProcessTable, ComparesEveryFieldAndTheOrder) {
  const RunningProcess a = process("claude", {"claude"});
  RunningProcess b = a;
  EXPECT_EQ(a, b);
  b.startedAt = 1.0;
  EXPECT_NE(a, b);
  b = a;
  b.terminalContext = LifecycleTerminalContext{};
  EXPECT_NE(a, b);
  b = a;
  b.pid = 11;
  // Here b differs from a by its pid alone, which is enough to make the swapped order below a
  // different table.
  const ProcessTable first{{a, b}, {1}};
  EXPECT_EQ(first, (ProcessTable{{a, b}, {1}}));
  EXPECT_NE(first, (ProcessTable{{b, a}, {1}}));
  EXPECT_NE(first, (ProcessTable{{a, b}, {}}));
}

}  // namespace agentProcessTests
}  // namespace
}  // namespace vessamire
