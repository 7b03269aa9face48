// Which agents of a process table could be a session's run: where their
// command line names the session or its folder, else where they work, in
// the session's folder or one sharing a project's leading components with
// it, never the root or the home folder; of an agent and its own child
// only the agent, and never a server.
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

struct CandidateCase {
  const char* name;
  std::string session;  // the session's folder
  std::string agent;    // where the agent works
  std::vector<std::string> arguments;
  std::string home;
  bool candidate;  // it could be the session's run
  // It works in the session's folder itself, or its command line names the
  // session or that folder, wherever it works.
  bool exact;
  bool naming;  // its command line names the session itself
};

void PrintTo(const CandidateCase& c, std::ostream* out) { *out << c.name; }

class CandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidatesTest, CountsAnAgentOnlyWhereItCanBeTheSessionsRun) {
  const CandidateCase& c = GetParam();
  const ProcessTable table{{runningProcess(41, 1, "codex", c.arguments, c.agent, t0)}, {}};
  SessionAgents agents(table, {c.home});
  AgentSession session;
  session.id = "codex:019b0c1d";
  session.kind = AgentKind::codex;
  session.workingDirectory = c.session;
  const ProcessReference agent = ProcessReference::started(41, t0);
  const auto candidates = agents.candidates(session);
  ASSERT_EQ(candidates.size(), c.candidate ? 1u : 0u);
  if (c.candidate) {
    EXPECT_EQ(candidates.front().process, agent);
    EXPECT_EQ(candidates.front().startedAt, std::optional<Time>(t0));
    EXPECT_EQ(candidates.front().exact, c.exact);
  }
  EXPECT_EQ(agents.naming(session), c.naming ? std::optional(agent) : std::nullopt);
  // Wherever it works, it is a run of its own, and the agent of what it holds.
  EXPECT_FALSE(SessionAgents::isServer(table.processes.front()));
  EXPECT_EQ(agents.runOf(41, AgentKind::codex), agent);
}

const std::vector<std::string> plain = {"codex"};

INSTANTIATE_TEST_SUITE_P(
    SessionAgents, CandidatesTest,
    ::testing::ValuesIn(std::vector<CandidateCase>{
        CandidateCase{"InItsFolder", "/home/u/shop", "/home/u/shop", plain, "/home/u", true, true, false},
        CandidateCase{"InAShortFolderOfItsOwn", "/srv/x", "/srv/x", plain, "/home/u", true, true, false},
        CandidateCase{"InsideItsFolder", "/home/u/shop", "/home/u/shop/web/src", plain, "/home/u", true, false, false},
        CandidateCase{"AboveItsFolderInTheProject", "/home/u/shop/api", "/home/u/shop", plain, "/home/u", true, false,
                      false},
        CandidateCase{"InTheHomeFolder", "/home/u/shop", "/home/u", plain, "/home/u", false, false, false},
        CandidateCase{"InADeepHomeFolder", "/mnt/data/ann/shop", "/mnt/data/ann", plain, "/mnt/data/ann", false, false,
                      false},
        CandidateCase{"AboveADeepHomeFolder", "/mnt/data/ann/shop", "/mnt/data", plain, "/mnt/data/ann", false, false,
                      false},
        CandidateCase{"InsideADeepHomeFolder", "/mnt/data/ann/shop", "/mnt/data/ann/shop/web", plain, "/mnt/data/ann",
                      true, false, false},
        CandidateCase{"InTheRoot", "/home/u/shop", "/", plain, "/home/u", false, false, false},
        CandidateCase{"TooFewSharedComponents", "/srv/x/y", "/srv/x", plain, "", false, false, false},
        CandidateCase{"ASiblingFolder", "/home/u/shop", "/home/u/shop2", plain, "/home/u", false, false, false},
        CandidateCase{"NamingItsFolder", "/home/u/shop", "/", {"codex", "exec", "-C", "/home/u/shop"}, "/home/u", true,
                      true, false},
        CandidateCase{"NamingItsFolderRelatively", "/home/u/shop", "/home/u/other", {"codex", "--cd", "../shop"},
                      "/home/u", true, true, false},
        CandidateCase{"NamingAFolderInsideIt", "/home/u/shop", "/", {"codex", "-C", "/home/u/shop/web"}, "/home/u",
                      false, false, false},
        CandidateCase{"InItsFolderNamingAnother", "/home/u/shop", "/home/u/shop", {"codex", "-C", "/home/u/other"},
                      "/home/u", false, false, false},
        CandidateCase{"NamingTheSession", "/home/u/shop", "/", {"codex", "exec", "resume", "019b0c1d"}, "/home/u", true,
                      true, true},
        CandidateCase{"NamingTheSessionsFile", "/home/u/shop", "/home/u",
                      {"codex", "--session", "/home/u/.codex/sessions/019b0c1d.jsonl"}, "/home/u", true, true, true},
        CandidateCase{"NamingAnotherSession", "/home/u/shop", "/", {"codex", "exec", "resume", "019b0c1d9"}, "/home/u",
                      false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Of an agent and its own child of the same kind (Codex's launcher and the
// program it runs) only the parent counts: what the child holds is the
// parent's run's, so the pair is one run, never two.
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
  const auto candidates = agents.candidates(session);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates.front().process, ProcessReference::started(41, t0));
  EXPECT_EQ(agents.runOf(42, AgentKind::codex), ProcessReference::started(41, t0));
  EXPECT_EQ(agents.runOf(41, AgentKind::codex), ProcessReference::started(41, t0));
  EXPECT_EQ(agents.processesOf(AgentKind::codex), (std::vector<int32_t>{41, 42}));
}

// A server (`codex app-server`, `codex mcp-server`) or a moment of Codex
// setting a command up works in the session's folder without being its
// run: no candidate, and what it holds is no run's.
TEST(SessionAgents, AServerIsNoRun) {
  const std::vector<std::vector<std::string>> servers = {
      {"codex", "app-server", "--listen", "stdio://"},
      {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js", "mcp-server"},
      {"/proc/self/exe", "--codex-run-as-process-setup", "70", "9416", "pipe"}};
  for (const auto& arguments : servers) {
    const ProcessTable table{{runningProcess(41, 1, "codex", arguments, std::string("/home/u/shop"), t0)}, {}};
    SessionAgents agents(table, {"/home/u"});
    AgentSession session;
    session.id = "codex:b";
    session.kind = AgentKind::codex;
    session.workingDirectory = "/home/u/shop";
    EXPECT_TRUE(SessionAgents::isServer(table.processes.front())) << arguments[1];
    EXPECT_TRUE(agents.candidates(session).empty()) << arguments[1];
    EXPECT_EQ(agents.runOf(41, AgentKind::codex), std::nullopt) << arguments[1];
  }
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
    ::testing::ValuesIn(std::vector<NamedFolderCase>{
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
        NamedFolderCase{"RelativeWithoutAWorkingDirectory", {"codex", "-C", "shop"}, std::nullopt, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace sessionAgentsTests
}  // namespace
}  // namespace vessamire::watch
