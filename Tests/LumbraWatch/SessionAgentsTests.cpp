// Which agents of a process table could be a session's run: where their
// command line names the session or its folder, else where they work, in
// the session's folder or one sharing a project's leading components with
// it, never the root or the home folder, nor one tied to another session.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProcessTables.h"
#include "SessionAgents.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionAgentsTests {

using vessamire::testing::runningProcess;

constexpr Time t0 = 800'000'000;

struct CountsCase {
  const char* name;
  std::string session;  // the session's folder
  std::string agent;    // where the agent works
  std::vector<std::string> arguments;
  std::string home;
  bool counts;
  bool named;  // its command line names the session or its folder
};

void PrintTo(const CountsCase& c, std::ostream* out) { *out << c.name; }

class CountsTest : public ::testing::TestWithParam<CountsCase> {};

TEST_P(CountsTest, CountsAnAgentOnlyWhereItCanBeTheSessionsRun) {
  const CountsCase& c = GetParam();
  const ProcessTable table{{runningProcess(41, 1, "codex", c.arguments, c.agent, t0)}, {}};
  SessionAgents agents(table, {c.home});
  AgentSession session;
  session.id = "codex:019b0c1d";
  session.kind = AgentKind::codex;
  session.workingDirectory = c.session;
  EXPECT_EQ(agents.anyFor(session, {}), c.counts);
  EXPECT_EQ(agents.namedBy(session, {}).has_value(), c.named);
  // Tied to another session, it counts for this one no more.
  const SessionAgents::Tied tied = {{41, {ProcessReference::started(41, t0), "codex:other"}}};
  EXPECT_FALSE(agents.anyFor(session, tied));
  EXPECT_FALSE(agents.namedBy(session, tied));
  // Tied to this one, it still does.
  const SessionAgents::Tied own = {{41, {ProcessReference::started(41, t0), session.id}}};
  EXPECT_EQ(agents.anyFor(session, own), c.counts);
}

const std::vector<std::string> plain = {"codex"};

INSTANTIATE_TEST_SUITE_P(
    SessionAgents, CountsTest,
    ::testing::Values(
        CountsCase{"InItsFolder", "/home/u/shop", "/home/u/shop", plain, "/home/u", true, false},
        CountsCase{"InAShortFolderOfItsOwn", "/srv/x", "/srv/x", plain, "/home/u", true, false},
        CountsCase{"InsideItsFolder", "/home/u/shop", "/home/u/shop/web/src", plain, "/home/u", true, false},
        CountsCase{"AboveItsFolderInTheProject", "/home/u/shop/api", "/home/u/shop", plain, "/home/u", true, false},
        CountsCase{"InTheHomeFolder", "/home/u/shop", "/home/u", plain, "/home/u", false, false},
        CountsCase{"InADeepHomeFolder", "/mnt/data/ann/shop", "/mnt/data/ann", plain, "/mnt/data/ann", false, false},
        CountsCase{"AboveADeepHomeFolder", "/mnt/data/ann/shop", "/mnt/data", plain, "/mnt/data/ann", false, false},
        CountsCase{"InsideADeepHomeFolder", "/mnt/data/ann/shop", "/mnt/data/ann/shop/web", plain, "/mnt/data/ann",
                   true, false},
        CountsCase{"InTheRoot", "/home/u/shop", "/", plain, "/home/u", false, false},
        CountsCase{"TooFewSharedComponents", "/srv/x/y", "/srv/x", plain, "", false, false},
        CountsCase{"ASiblingFolder", "/home/u/shop", "/home/u/shop2", plain, "/home/u", false, false},
        CountsCase{"NamingItsFolder", "/home/u/shop", "/", {"codex", "exec", "-C", "/home/u/shop"}, "/home/u", true,
                   true},
        CountsCase{"NamingItsFolderRelatively", "/home/u/shop", "/home/u/other", {"codex", "--cd", "../shop"},
                   "/home/u", true, true},
        CountsCase{"NamingAFolderInsideIt", "/home/u/shop", "/", {"codex", "-C", "/home/u/shop/web"}, "/home/u", false,
                   false},
        CountsCase{"InItsFolderNamingAnother", "/home/u/shop", "/home/u/shop", {"codex", "-C", "/home/u/other"},
                   "/home/u", false, false},
        CountsCase{"NamingTheSession", "/home/u/shop", "/", {"codex", "exec", "resume", "019b0c1d"}, "/home/u", true,
                   true},
        CountsCase{"NamingTheSessionsFile", "/home/u/shop", "/home/u",
                   {"codex", "--session", "/home/u/.codex/sessions/019b0c1d.jsonl"}, "/home/u", true, true},
        CountsCase{"NamingAnotherSession", "/home/u/shop", "/", {"codex", "exec", "resume", "019b0c1d9"}, "/home/u",
                   false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Of an agent and its own child of the same kind (Codex's launcher and the
// program it runs) only the parent counts: tied to one session, the pair
// keeps no other alive.
TEST(SessionAgents, AnAgentsOwnChildIsTheSameRun) {
  const ProcessTable table{{runningProcess(41, 1, "node", {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js"},
                                           std::string("/home/u/shop"), t0),
                            runningProcess(42, 41, "codex", {"codex"}, std::string("/home/u/shop"), t0)},
                           {}};
  SessionAgents agents(table, {"/home/u"});
  AgentSession session;
  session.id = "codex:b";
  session.kind = AgentKind::codex;
  session.workingDirectory = "/home/u/shop";
  EXPECT_TRUE(agents.anyFor(session, {}));
  EXPECT_FALSE(agents.anyFor(session, {{41, {ProcessReference::started(41, t0), "codex:a"}}}));
}

struct NamedFolderCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> workingDirectory;
  std::optional<std::vector<std::string>> folder;
};

void PrintTo(const NamedFolderCase& c, std::ostream* out) { *out << c.name; }

class NamedFolderTest : public ::testing::TestWithParam<NamedFolderCase> {};

TEST_P(NamedFolderTest, ReadsTheFolderACommandLineNamesToWorkIn) {
  const NamedFolderCase& c = GetParam();
  EXPECT_EQ(SessionAgents::namedFolder(c.arguments, c.workingDirectory), c.folder);
}

using Components = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    SessionAgents, NamedFolderTest,
    ::testing::Values(
        NamedFolderCase{"ShortOption", {"codex", "exec", "-C", "/home/u/shop"}, "/tmp", Components{"home", "u", "shop"}},
        NamedFolderCase{"ShortOptionJoined", {"codex", "-C/home/u/shop", "exec"}, "/tmp", Components{"home", "u", "shop"}},
        NamedFolderCase{"LongOption", {"codex", "--cd", "shop"}, "/home/u", Components{"home", "u", "shop"}},
        NamedFolderCase{"LongOptionWithValue", {"codex", "--cd=../shop/./api/"}, "/home/u/other",
                        Components{"home", "u", "shop", "api"}},
        NamedFolderCase{"TheLastOneCounts", {"codex", "-C", "/a", "-C", "/b"}, "/", Components{"b"}},
        NamedFolderCase{"AboveTheRoot", {"codex", "-C", "../../.."}, "/home", Components{}},
        NamedFolderCase{"None", {"codex", "exec", "hello -C there"}, "/tmp", std::nullopt},
        NamedFolderCase{"TheProgramItself", {"-C"}, "/tmp", std::nullopt},
        NamedFolderCase{"AfterTheEndOfOptions", {"codex", "exec", "--", "-C", "/x"}, "/tmp", std::nullopt},
        NamedFolderCase{"WithoutAValue", {"codex", "-C"}, "/tmp", std::nullopt},
        NamedFolderCase{"RelativeWithoutAWorkingDirectory", {"codex", "-C", "shop"}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace sessionAgentsTests
}  // namespace
}  // namespace vessamire::watch
