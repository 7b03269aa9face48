/*
 * Writes transcripts, databases and prompts of seven agents into a test home, runs a ListeningLoop
 * over them, and checks what comes out of each pass. A test writes its fixtures, builds the loop
 * from the home's configuration and surroundings, then calls pass() and compares activity names,
 * session ids or awaited files. The loop remembers what it has read, so a second pass() in a test
 * reports only what is new since the first. Two tests put their own function in
 * configuration.warpDatabase, one to trace when it is called and one to change its answer from
 * pass to pass.
 */
#include "Listeners/ListeningLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "AgentHome.h"
#include "Foundation/JsonCoding.h"
#include "Platform/Clock.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace listeningLoopTests {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using AgentListeners::ListeningLoop;
using testing::AgentHome;
using testing::agentRuns;
using testing::names;

// One session per agent, each with a start and a prompt.
void writeEveryAgent(AgentHome& home) {
  home.claudeCode("cc1", home.claudeCodeLine("user", "cc1", 10, "u1", {{"content", "Fix the login"}}));
  home.codex("2026-12-12T07-00-00-cx1", home.codexLine("session_meta", 20, {{"id", "cx1"}, {"cwd", "/work/codex"}}));
  // A further call with the same rollout name adds a line to that file, so cx1 holds its
  // session_meta first and the prompt after it.
  home.codex("2026-12-12T07-00-00-cx1",
             home.codexLine("event_msg", 21,
                            {{"type", "item_completed"},
                             {"item", {{"type", "UserMessage"}, {"content", {{{"text", "Add a test"}}}}}}}));
  home.openCodeSession("ses_1", "/work/opencode", 30, "Tidy the code");
  // No directory is given here. The first test expects the loop to work out /work/app for this
  // session by itself.
  home.cursorPrompt("c1", "fix the login bug");
  home.grokBotRoster("agent1", "Agent One", 40);
  home.warpConversation("w1", 50, "Deploy it");
  home.pi("pi1", {{"type", "session"}, {"version", 3}, {"id", "pi1"}, {"timestamp", home.iso(60)}, {"cwd", "/work/pi"}});
  home.pi("pi1", {{"type", "message"},
                  {"id", "m1"},
                  {"timestamp", home.iso(61)},
                  {"message", {{"role", "user"}, {"content", {{{"type", "text"}, {"text", "Write docs"}}}}}}});
}

// The agent is read from the session id itself. The set counts a session once however many
// activities it has: a Warp conversation with a start and a prompt gives one entry.
std::set<std::string> sessionsOf(const std::vector<AgentActivity>& activities, AgentKind agent) {
  std::set<std::string> sessions;
  for (const auto& activity : activities) {
    if (agentOfID(activity.sessionID) == agent) sessions.insert(activity.sessionID);
  }
  return sessions;
}

// The fourteen activities must shrink to seven runs, one for each agent. An agent whose activities
// were split by another's would show up twice in agentRuns and fail the match.
TEST(ListeningLoop, GroupsOnePassByAgentInTheFixedOrder) {
  AgentHome home;
  writeEveryAgent(home);
  ListeningLoop loop(home.configuration(), home.surroundings());
  const auto batch = loop.pass();
  EXPECT_THAT(agentRuns(batch), ElementsAre(AgentKind::claudeCode, AgentKind::codex, AgentKind::openCode,
                                            AgentKind::cursor, AgentKind::grokBot, AgentKind::warp, AgentKind::pi));
  EXPECT_THAT(names(batch),
              ElementsAre("claude-code:cc1:start@0 sessionStarted", "claude-code:cc1:u1 promptSubmitted",
                          ::testing::StartsWith("codex:cx1:@0 sessionStarted"),
                          ::testing::StartsWith("codex:cx1:@"),  // the prompt, at its line's offset
                          "opencode:ses_1:start sessionStarted", "opencode:ses_1:prt_ses_1 promptSubmitted",
                          "cursor:c1:start@0 sessionStarted", "cursor:c1:@0 promptSubmitted",
                          "grok-bot:agent1:start sessionStarted", "warp:w1:start sessionStarted",
                          "warp:w1:e-w1 promptSubmitted", ::testing::StartsWith("warp:w1:"),
                          ::testing::StartsWith("pi:pi1:"), ::testing::StartsWith("pi:pi1:")));
  // The Cursor session found its project's directory under the file-system root.
  const auto& cursorStart = std::get<events::SessionStarted>(batch.at(6).event);
  // Index 6 is the Cursor start because Claude Code, Codex and OpenCode give two activities each
  // before it. If that count changes, std::get throws on a different event type, so the index must
  // move with the fixtures.
  EXPECT_EQ(cursorStart.workingDirectory, home.filesystemRoot() + "/work/app");
  // Nothing new: the next pass finds nothing.
  EXPECT_THAT(loop.pass(), IsEmpty());
}

TEST(ListeningLoop, AnEmptyHomeGivesEmptyPasses) {
  AgentHome home;
  ListeningLoop loop(home.configuration(), home.surroundings());
  // Several passes are run because an empty pass must not leave state behind that makes a later
  // one report something.
  for (int pass = 0; pass < 3; ++pass) EXPECT_THAT(loop.pass(), IsEmpty());
  EXPECT_THAT(loop.awaitedFiles(), IsEmpty());
}

// Every pass asks for the Warp database once, before any poll, and reads
// the wall clock afresh for each of the seven polls.
TEST(ListeningLoop, AsksForTheWarpDatabaseFirstAndReadsTheClockBeforeEachPoll) {
  AgentHome home;
  std::vector<std::string> trace;
  auto configuration = home.configuration();
  // Answering with no database also shows that the clock is read for the Warp poll even when there
  // is nothing to open.
  configuration.warpDatabase = [&]() -> std::optional<std::string> {
    trace.push_back("warp");
    return std::nullopt;
  };
  // Both lambdas write to the one trace, which is what makes their relative order visible. The
  // trace is declared before the loop so that it outlives it.
  ListeningLoop loop(configuration, home.surroundings([&] {
    trace.push_back("clock");
    return platform::wallClockNow();
  }));
  loop.pass();
  loop.pass();
  const std::vector<std::string> onePass = {"warp", "clock", "clock", "clock", "clock", "clock", "clock", "clock"};
  std::vector<std::string> twoPasses = onePass;
  twoPasses.insert(twoPasses.end(), onePass.begin(), onePass.end());
  // The whole trace is compared, so a call made while the loop is constructed would fail the test
  // as well: it would stand before the first pass's entries.
  EXPECT_EQ(trace, twoPasses);
}

// What the Warp database function answers at each pass, and which Warp
// sessions that pass reports: a listener kept between passes reports a
// conversation once; a new listener starts with empty state and reports
// its database's conversations again.
TEST(ListeningLoop, ReplacesTheWarpListenerOnlyWhenTheDatabaseChanges) {
  // The two vectors run in step: entry i of each belongs to pass i, so a new case needs them at
  // equal length.
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> answers;  // relative to the home
    std::vector<std::set<std::string>> reported;
  };
  const std::optional<std::string> none;
  const std::string a = "warp-a/warp.sqlite", b = "warp-b/warp.sqlite";
  // In the switching case a, b, b, a, the third pass keeps the listener for b and reports nothing,
  // while the fourth returns to a with a new listener and reports wa again. The last case shows
  // that a pass without a database also drops the listener.
  const Case cases[] = {
      {"none on every pass", {none, none, none}, {{}, {}, {}}},
      {"the same database on every pass", {a, a, a}, {{"warp:wa"}, {}, {}}},
      {"switching databases", {a, b, b, a}, {{"warp:wa"}, {"warp:wb"}, {}, {"warp:wa"}}},
      {"a database, then none, then it again", {a, none, a}, {{"warp:wa"}, {}, {"warp:wa"}}},
  };
  for (const auto& test : cases) {
    AgentHome home;
    home.warpConversation("wa", 50, "In A", a);
    home.warpConversation("wb", 50, "In B", b);
    // This one goes to the home's default database. No expected set contains wdefault, so a loop
    // that read the default instead of the configured answer would fail.
    home.warpConversation("wdefault", 50, "Never asked for");
    // The lambda below captures this counter by reference and the for loop advances it, so the
    // database function answers for the pass that is running.
    size_t pass = 0;
    auto configuration = home.configuration();
    configuration.warpDatabase = [&]() -> std::optional<std::string> {
      const auto& answer = test.answers.at(pass);
      return answer ? std::optional(home.path(*answer)) : std::nullopt;
    };
    ListeningLoop loop(configuration, home.surroundings());
    for (; pass < test.answers.size(); ++pass) {
      const auto activities = loop.pass();
      EXPECT_EQ(sessionsOf(activities, AgentKind::warp), test.reported[pass]) << test.name << ", pass " << pass;
      const auto& answer = test.answers[pass];
      // The loop's own view must follow each answer, including back to nullopt when a pass has
      // none.
      EXPECT_EQ(loop.warpDatabase(), answer ? std::optional(home.path(*answer)) : std::nullopt) << test.name;
    }
  }
}

TEST(ListeningLoop, AwaitsTheWaitingClaudeCodeAndCodexTranscriptsOnly) {
  AgentHome home;
  // An assistant message whose only content is a question to the user, with id toolu_1. That id is
  // what the later tool_result refers to.
  const Json ask = {{"role", "assistant"},
                    {"content", {{{"type", "tool_use"}, {"id", "toolu_1"}, {"name", "AskUserQuestion"},
                                  {"input", Json::object()}}}}};
  home.claudeCode("waiting", home.claudeCodeLine("user", "waiting", 10, "u1", {{"content", "Plan it"}}));
  // The helper returns the transcript's path, kept here because awaitedFiles() reports files and
  // not session ids.
  const std::string claudeCode = home.claudeCode("waiting", home.claudeCodeLine("assistant", "waiting", 11, "a1", ask));
  // The counterexamples: busy has only a prompt and cx2 below only its session_meta, so neither is
  // waiting for an answer.
  home.claudeCode("busy", home.claudeCodeLine("user", "busy", 10, "u1", {{"content", "Build it"}}));
  const std::string codex =
      home.codex("2026-12-12T07-00-00-cx1", home.codexLine("session_meta", 20, {{"id", "cx1"}, {"cwd", "/w"}}));
  home.codex("2026-12-12T07-00-00-cx1",
             home.codexLine("response_item", 21, {{"type", "function_call"}, {"name", "request_user_input_async"}}));
  home.codex("2026-12-12T07-00-00-cx2", home.codexLine("session_meta", 20, {{"id", "cx2"}, {"cwd", "/w"}}));

  ListeningLoop loop(home.configuration(), home.surroundings());
  loop.pass();
  EXPECT_EQ(loop.awaitedFiles(), (std::set<std::string>{claudeCode, codex}));

  // The answer ends the wait.
  home.claudeCode("waiting",
                  home.claudeCodeLine("user", "waiting", 12, "u2",
                                      {{"content", {{{"type", "tool_result"}, {"tool_use_id", "toolu_1"}}}}}));
  loop.pass();
  // Only the Claude Code file leaves the set. Nothing was added to the Codex rollout, so its
  // request still stands although this pass found nothing new in it.
  EXPECT_EQ(loop.awaitedFiles(), std::set<std::string>{codex});
}

}  // namespace listeningLoopTests
}  // namespace
}  // namespace vessamire
