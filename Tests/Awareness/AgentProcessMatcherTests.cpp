// The app's side of caller identification over process tables written as
// values: which process each session's guardian names in room.json.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Awareness/AgentProcessMatcher.h"
#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Jump/JumpResolver.h"
#include "ProcessTables.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentProcessMatcherTests {

using testing::runningProcess;
using Match = AgentProcessMatcher::Match;

constexpr int32_t terminalApp = 100;

AgentSession session(std::string id, AgentKind kind, std::string directory,
                     SessionStatus status = SessionStatus::working) {
  AgentSession value;
  value.id = std::move(id);
  value.kind = kind;
  value.workingDirectory = std::move(directory);
  value.status = status;
  value.startedAt = 10;
  value.lastActivityAt = 1000;
  return value;
}

// A terminal application (pid 100) with a login shell (pid 101), then the
// given processes.
ProcessTable terminalWith(std::vector<RunningProcess> processes) {
  ProcessTable table{.processes = {runningProcess(terminalApp, 1, "Terminal"), runningProcess(101, terminalApp, "zsh")},
                     .guiApplicationPIDs = {terminalApp}};
  for (auto& process : processes) table.processes.push_back(std::move(process));
  return table;
}

Match named(int32_t pid, std::optional<Time> startedAt) {
  return Match{ProcessReference::started(pid, startedAt), false};
}

TEST(AgentProcessMatcher, TiesSessionsToTheirAgentProcesses) {
  const auto table = terminalWith({
      runningProcess(200, 101, "claude", {"claude"}, "/work/app", 5),
      runningProcess(300, 101, "codex", {"codex"}, "/work/twins", 6),
      runningProcess(301, 101, "codex", {"codex"}, "/work/twins", 7),
      runningProcess(400, 101, "opencode", {"opencode"}, "/work/quiet", std::nullopt),
      runningProcess(500, 101, "bash", {"bash"}, "/work/nobody", 8),
  });
  const std::vector<AgentSession> sessions = {
      session("claude-code:a", AgentKind::claudeCode, "/work/app"),
      session("codex:b", AgentKind::codex, "/work/twins"),
      session("open-code:c", AgentKind::openCode, "/work/quiet"),
      session("pi:d", AgentKind::pi, "/work/nobody"),
  };
  const std::map<std::string, Match> expected = {
      {"claude-code:a", named(200, 5)},
      {"codex:b", Match{std::nullopt, true}},
      {"open-code:c", named(400, std::nullopt)},
  };
  EXPECT_EQ(AgentProcessMatcher::match(sessions, table), expected);
  EXPECT_EQ(expected.at("claude-code:a").process, (ProcessReference{200, TimeBase::toUnixSeconds(5)}));
  EXPECT_EQ(expected.at("open-code:c").process, (ProcessReference{400, std::nullopt}));
}

TEST(AgentProcessMatcher, ResolvesALiveCursorSessionThroughItsApplication) {
  // Cursor's own application process is the agent; it runs in no project
  // directory, so pane matching cannot tie the session to it and only jump
  // resolution finds it. A later duplicate of its
  // pid does not change the start time taken.
  const ProcessTable table{.processes = {runningProcess(600, 1, "Cursor", {}, std::nullopt, 3),
                                         runningProcess(200, 600, "claude", {"claude"}, "/work/app", 5),
                                         runningProcess(600, 1, "Cursor", {}, std::nullopt, 9)},
                           .guiApplicationPIDs = {600}};
  const auto live = session("cursor:c1", AgentKind::cursor, "/work/app");
  const auto ended = session("cursor:c2", AgentKind::cursor, "/work/app", SessionStatus::ended);
  // Two Claude Code sessions claim the one agent: pane matching gives it to
  // the first and leaves the second unplaced, which jump resolution would
  // still resolve; only Cursor sessions are resolved that way.
  const auto claude = session("claude-code:x", AgentKind::claudeCode, "/work/app");
  const auto unplaced = session("claude-code:y", AgentKind::claudeCode, "/work/app");
  ASSERT_NE(JumpResolver::resolve(unplaced, table).target(), nullptr);

  const auto matches = AgentProcessMatcher::match({live, ended, claude, unplaced}, table);
  const std::map<std::string, Match> expected = {{"cursor:c1", named(600, 3)}, {"claude-code:x", named(200, 5)}};
  EXPECT_EQ(matches, expected);
}

TEST(AgentProcessMatcher, ClaudeCodesRecordsTellTwoSessionsInOneFolderApart) {
  constexpr const char* first = "5b1c3a9e-2f1d-4c3b-9a8e-7d6c5b4a3f21";
  constexpr const char* second = "0f9d8c7b-6a5e-4d3c-8b2a-1e0f9d8c7b6a";
  const auto table = terminalWith({runningProcess(200, 101, "claude", {"claude"}, "/work/app", 5),
                                   runningProcess(201, 101, "claude", {"claude"}, "/work/app", 6)});
  const testing::TemporaryDirectory config;
  config.write("sessions/200.json", std::string(R"({"pid":200,"sessionId":")") + second + "\"}");
  config.write("sessions/201.json", std::string(R"({"pid":201,"sessionId":")") + first + "\"}");
  const auto known = ClaudeSessionRecords::sessionOfAgent(
      table, ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", config.path()}}, "/nonexistent"));
  const std::vector<AgentSession> sessions = {session(std::string("claude-code:") + first, AgentKind::claudeCode, "/work/app"),
                                              session(std::string("claude-code:") + second, AgentKind::claudeCode, "/work/app")};

  EXPECT_EQ(AgentProcessMatcher::match(sessions, table, known),
            (std::map<std::string, Match>{{sessions[0].id, named(201, 6)}, {sessions[1].id, named(200, 5)}}));
  // Without them nothing tells the two agents apart.
  EXPECT_EQ(AgentProcessMatcher::match(sessions, table),
            (std::map<std::string, Match>{{sessions[0].id, Match{std::nullopt, true}},
                                          {sessions[1].id, Match{std::nullopt, true}}}));
}

TEST(AgentProcessMatcher, NothingToMatchGivesNoEntries) {
  EXPECT_TRUE(AgentProcessMatcher::match({}, terminalWith({})).empty());
  EXPECT_TRUE(AgentProcessMatcher::match({session("codex:1", AgentKind::codex, "/w")}, terminalWith({})).empty());
}

}  // namespace agentProcessMatcherTests
}  // namespace
}  // namespace vessamire
