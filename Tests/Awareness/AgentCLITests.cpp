/*
 * Checks how the command lines for the claude and codex programs are put together, how an exit
 * status with its two output streams becomes a connection state or a one-sentence failure, and how
 * the program is located. Nothing is executed: each answer is a literal handed straight to the
 * parsing functions. The locator tests cover the folder list, the candidate paths built from it,
 * the question put to a login shell as well as its answer, and the PATH that the program is run
 * with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Awareness/AgentCLI.h"
#include "Awareness/AgentCLILocator.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentCLITests {

namespace state = agentConnectionState;

const std::string helper = "/opt/tools/lumbra-mcp";

TEST(AgentCLI, KnowsTheProgramsAndArgumentsOfClaudeCodeAndCodexOnly) {
  const auto claude = AgentCLI::cli(AgentKind::claudeCode);
  const auto codex = AgentCLI::cli(AgentKind::codex);
  // Stops the test here if either optional is empty, because the lines below dereference both.
  ASSERT_TRUE(claude && codex);
  EXPECT_EQ(claude->executableName, "claude");
  EXPECT_EQ(codex->executableName, "codex");
  // The "--" ends the options, so what follows is taken as the server's command. Only the claude
  // form carries a scope, and only the codex form of get asks for JSON, which is why the state
  // reader has to handle both text and JSON.
  EXPECT_EQ(claude->addArguments(helper),
            (std::vector<std::string>{"mcp", "add", "--scope", "user", "lumbra", "--", helper}));
  EXPECT_EQ(codex->addArguments(helper), (std::vector<std::string>{"mcp", "add", "lumbra", "--", helper}));
  EXPECT_EQ(claude->getArguments(), (std::vector<std::string>{"mcp", "get", "lumbra"}));
  EXPECT_EQ(codex->getArguments(), (std::vector<std::string>{"mcp", "get", "lumbra", "--json"}));
  EXPECT_EQ(claude->removeArguments(), (std::vector<std::string>{"mcp", "remove", "lumbra"}));
  EXPECT_EQ(codex->removeArguments(), (std::vector<std::string>{"mcp", "remove", "lumbra"}));
  // The remaining kinds yield an empty optional, so a caller must test the result before using it.
  for (const auto agent : {AgentKind::openCode, AgentKind::cursor, AgentKind::grokBot, AgentKind::warp, AgentKind::pi}) {
    EXPECT_FALSE(AgentCLI::cli(agent).has_value());
  }
}

TEST(AgentCLI, ReadsTheStateFromOneGetAnswer) {
  // The helper path is set per case because both sides of the comparison may need standardising:
  // "/opt/tools/./lumbra-mcp" equals the reported "/opt/tools/lumbra-mcp".
  struct Case {
    std::string name;
    AgentCLIOutput output;
    std::string helperPath;
    AgentConnectionState state;
  };
  // With a non-zero status, the "no server" message on either stream, in any letter case, means
  // not connected; other output is a failure. With status 0 the reported command decides. A JSON
  // object is used even after a warning line: transport.command comes first, and the top-level
  // command counts only if transport has none, so an array there gives no path instead of "x".
  // Once an object parses, text lines are ignored; broken JSON falls back to them. The first
  // Command line is final even when empty. Invalid UTF-8 bytes become U+FFFD.
  const std::vector<Case> cases = {
      {"no server on stderr", {1, "", "No MCP server named \"lumbra\" found\n"}, helper, state::NotConnected{}},
      {"upper case", {1, "", "NO MCP SERVER NAMED lumbra"}, helper, state::NotConnected{}},
      {"on stdout", {1, "no mcp server named lumbra", ""}, helper, state::NotConnected{}},
      {"other failure", {2, "", "Error: config broken\n"}, helper, state::Failed{"config broken"}},
      {"invalid UTF-8 in the failure", {1, "", "Error: x\xFF"}, helper, state::Failed{"x\xEF\xBF\xBD"}},
      {"text answer, standardised path",
       {0, "lumbra:\n  Scope: User\n  Type: stdio\n  Command: /opt/tools/lumbra-mcp\n  Args:\n", ""},
       "/opt/tools/./lumbra-mcp", state::Connected{}},
      {"tilde and dot-dot", {0, "COMMAND:\t~/tools/../bin/lumbra-mcp \n", ""}, "/home/u/bin/lumbra-mcp",
       state::Connected{}},
      {"json elsewhere", {0, R"({"name":"lumbra","transport":{"type":"stdio","command":"/other/lumbra-mcp"}})", ""},
       helper, state::ConnectedElsewhere{"/other/lumbra-mcp"}},
      {"json ours", {0, "warning\n{\"transport\":{\"command\":\"/opt/tools/lumbra-mcp\",\"args\":[]}}\n", ""}, helper,
       state::Connected{}},
      {"transport without command", {0, R"({"transport":{"type":"stdio"},"command":"/opt/tools/lumbra-mcp"})", ""},
       helper, state::Connected{}},
      {"command array", {0, R"({"transport":{"command":["/opt/tools/lumbra-mcp"]},"command":"x"})", ""}, helper,
       state::ConnectedElsewhere{std::nullopt}},
      {"parsed object stops the text reading", {0, "{\"a\": 1}\nCommand: /opt/tools/lumbra-mcp", ""}, helper,
       state::ConnectedElsewhere{std::nullopt}},
      {"broken json falls back to lines", {0, "{ oops\ncommand: /opt/tools/lumbra-mcp }", ""}, helper,
       state::ConnectedElsewhere{"/opt/tools/lumbra-mcp }"}},
      {"nothing usable", {0, "\n\n", ""}, helper, state::ConnectedElsewhere{std::nullopt}},
      {"empty command line", {0, "Command:   \nCommand: /opt/tools/lumbra-mcp", ""}, helper,
       state::ConnectedElsewhere{std::nullopt}},
      {"invalid UTF-8 in the command", {0, "Command: /x\xFE", ""}, helper,
       state::ConnectedElsewhere{"/x\xEF\xBF\xBD"}},
  };
  const auto cli = *AgentCLI::cli(AgentKind::claudeCode);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The last argument is the home folder that a leading tilde stands for:
    // "~/tools/../bin/lumbra-mcp" becomes "/home/u/bin/lumbra-mcp".
    EXPECT_EQ(cli.state(each.output, each.helperPath, "/home/u"), each.state);
  }
}

TEST(AgentCLI, GivesOneSentenceForAFailure) {
  // Exceeds the limit of 140 characters, so 139 remain and the ellipsis is the 140th. A line of
  // exactly 140 is kept whole.
  const std::string longLine(200, 'x');
  struct Case {
    AgentCLIOutput output;
    std::string reason;
  };
  // The error stream is preferred, and standard output is used when the former is blank. Complete
  // escape sequences are removed, but an unfinished one stays. The first line with text left after
  // dropping an "Error:" prefix wins, so a bare "Error:" passes on to the next line; if nothing is
  // left, the status is reported. U+2028 and U+2029 also end lines. The literal in the last row is
  // split because the E of "Erro" would otherwise be read as another hex digit.
  const std::vector<Case> cases = {
      {{1, "\x1B[31mError: quota\x1B[0m\n", ""}, "quota"},
      {{1, "ignored\n", "\r\n  \t\nerror:   disk full  \r\nmore\n"}, "disk full"},
      {{1, "\x1B[1;31m\x1B[?25l\n", "\x1B[0m"}, "The command exited with status 1."},
      {{3, "", ""}, "The command exited with status 3."},
      {{1, "", "Error:\n  quota exceeded\n"}, "quota exceeded"},
      {{5, "ERROR:  \t", ""}, "The command exited with status 5."},
      {{-2, "  \n", "\t"}, "The command exited with status -2."},
      {{1, "", "\x1B[31;1mpartial \x1B[9"}, "partial \x1B[9"},
      {{1, "", longLine}, std::string(139, 'x') + "\xE2\x80\xA6"},
      {{1, "", std::string(140, 'y')}, std::string(140, 'y')},
      {{1, "", "\xE2\x80\xA8" "Erro\xCC\x81r\xE2\x80\xA9two"}, "Erro\xCC\x81r"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    EXPECT_EQ(AgentCLI::reason(each.output), each.reason);
  }
}

TEST(AgentCLI, ARemovalSucceedsOrFindsNothingToRemove) {
  const auto cli = *AgentCLI::cli(AgentKind::codex);
  EXPECT_TRUE(cli.removed({0, "", ""}));
  // Finding no such server counts as removed despite status 1, since the wanted end state is
  // already reached.
  EXPECT_TRUE(cli.removed({1, "", "error: no MCP server named 'lumbra' exists"}));
  EXPECT_FALSE(cli.removed({1, "", "permission denied"}));
}

TEST(AgentCLILocator, ListsPathFoldersThenTheFixedOnesOnce) {
  // The trailing slash is dropped, and empty or relative entries are skipped. Two PATH folders are
  // followed by seven fixed ones, because /usr/local/bin and /opt/homebrew/bin are fixed folders
  // too and are not repeated.
  EXPECT_EQ(AgentCLILocator::directories("/Users/u", "/usr/local/bin/::relative:/opt/homebrew/bin"),
            (std::vector<std::string>{"/usr/local/bin", "/opt/homebrew/bin", "/Users/u/.local/bin",
                                      "/Users/u/.claude/local", "/Users/u/.npm-global/bin", "/Users/u/.bun/bin",
                                      "/Users/u/.volta/bin", "/Users/u/.local/share/mise/shims",
                                      "/Users/u/.asdf/shims"}));
  const auto withoutPath = AgentCLILocator::directories("/h", std::nullopt);
  EXPECT_EQ(withoutPath.size(), 9u);
  EXPECT_EQ(withoutPath.front(), "/h/.local/bin");
  // The root keeps its slash, and other entries lose just one: "/x//" becomes "/x/".
  EXPECT_EQ(AgentCLILocator::directories("/h", "/:/x//")[0], "/");
  EXPECT_EQ(AgentCLILocator::directories("/h", "/:/x//")[1], "/x/");
  EXPECT_EQ(AgentCLILocator::candidates("codex", "/h", "/bin")[0], "/bin/codex");
  EXPECT_EQ(AgentCLILocator::candidates("codex", "/h", "/bin")[1], "/h/.local/bin/codex");
}

TEST(AgentCLILocator, AsksALoginShellAndReadsItsAnswer) {
  // A login and interactive shell reads the user's startup files, where PATH is often extended.
  // Those files may also print text, so the answer has to be searched for the path.
  EXPECT_EQ(AgentCLILocator::loginShellArguments("claude"),
            (std::vector<std::string>{"-l", "-i", "-c", "command -v claude"}));
  struct Case {
    std::string output;
    std::optional<std::string> path;
  };
  // A line counts if, once trimmed, it is an absolute path whose last part is exactly the program
  // name. The last such line wins, so /b/claude beats /a/claude.
  const std::vector<Case> cases = {
      {"Welcome\n/usr/local/bin/claude\n", "/usr/local/bin/claude"},
      {"claude: aliased to npx claude\n", std::nullopt},
      {"/a/claude\n  /b/claude \t\r\n\nbye\n", "/b/claude"},
      {"/a/notclaude\n", std::nullopt},
      {"/a/claude-beta\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.output);
    EXPECT_EQ(AgentCLILocator::path(each.output, "claude"), each.path);
  }
}

TEST(AgentCLILocator, RunsTheProgramWithItsFolderFirstAndTheSystemFoldersLast) {
  // The program's own folder leads and is not listed again among the fixed folders.
  const std::string path = AgentCLILocator::searchPath("/Users/u/.local/bin/claude", "/Users/u", std::nullopt);
  EXPECT_EQ(path,
            "/Users/u/.local/bin:/Users/u/.claude/local:/opt/homebrew/bin:/usr/local/bin:/Users/u/.npm-global/bin:"
            "/Users/u/.bun/bin:/Users/u/.volta/bin:/Users/u/.local/share/mise/shims:/Users/u/.asdf/shims:"
            "/usr/bin:/bin:/usr/sbin:/sbin");
  // The first 18 characters show the order: the program's folder, then the rest of the given PATH
  // without the repeated /usr/bin, then the fixed folders under the home folder.
  EXPECT_EQ(AgentCLILocator::searchPath("/usr/bin/codex", "/h", "/bin:/usr/bin").substr(0, 18), "/usr/bin:/bin:/h/.");
}

}  // namespace agentCLITests
}  // namespace
}  // namespace vessamire
