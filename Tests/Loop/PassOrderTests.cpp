// One session's activities can come from several files in one pass: a
// Claude Code session and its sub-agents' transcripts, a Codex thread and
// its children's rollouts. The registry refuses an activity older than the
// session's newest, so a pass folded into it must lose nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "AgentHome.h"
#include "Foundation/JsonCoding.h"
#include "Listeners/ListeningLoop.h"
#include "Sessions/SessionRegistry.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace passOrderTests {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::AgentHome;

// The ids of the activities the registry refused, with the reason.
std::vector<std::string> fold(const std::vector<AgentActivity>& activities, SessionRegistry& registry) {
  std::vector<std::string> refused;
  for (const auto& activity : activities) {
    if (const auto reason = ignoredReason(registry.apply(activity))) {
      refused.push_back(activity.id + " " + std::string(rawValue(*reason)));
    }
  }
  return refused;
}

Json bash(const std::string& id, const std::string& command) {
  return {{"role", "assistant"},
          {"content", {{{"type", "tool_use"}, {"id", id}, {"name", "Bash"}, {"input", {{"command", command}}}}}}};
}
Json finished(const std::string& text) {
  return {{"role", "assistant"}, {"content", {{{"type", "text"}, {"text", text}}}}, {"stop_reason", "end_turn"}};
}
Json codexCommand(const std::string& script) {
  return {{"type", "item_completed"}, {"item", {{"type", "CommandExecution"}, {"command", {"bash", "-lc", script}}}}};
}
Json codexPrompt(const std::string& text) {
  return {{"type", "item_completed"}, {"item", {{"type", "UserMessage"}, {"content", {{{"text", text}}}}}}};
}

// The main transcript's last line (a finished turn at 30 s) is newer than
// the sub-agent's push (20 s); the main transcript is read first.
void claudeCodeWithSubAgent(AgentHome& home) {
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Ship it"}}));
  home.claudeCode("S", home.claudeCodeLine("assistant", "S", 11, "a1", bash("toolu_task", "ls")));
  home.claudeCode("S", home.claudeCodeLine("assistant", "S", 30, "a2", finished("Shipped")));
  home.claudeCode("S", home.claudeCodeLine("user", "S", 12, "s1", {{"content", "Push the branch"}}, "a1"), "a1");
  home.claudeCode("S", home.claudeCodeLine("assistant", "S", 20, "s2", bash("toolu_push", "git push origin main"), "a1"),
                  "a1");
}

// The parent rollout's completed turn (40 s) is newer than the child's push
// (25 s); the parent's file sorts first.
void codexWithChild(AgentHome& home) {
  home.codex("2026-12-12T07-00-00-P", home.codexLine("session_meta", 10, {{"id", "P"}, {"cwd", "/work/codex"}}));
  home.codex("2026-12-12T07-00-00-P", home.codexLine("event_msg", 11, codexPrompt("Release it")));
  home.codex("2026-12-12T07-00-00-P", home.codexLine("event_msg", 40, {{"type", "task_complete"}}));
  home.codex("2026-12-12T07-00-05-C", home.codexLine("session_meta", 15,
                                                     {{"id", "C"},
                                                      {"parent_thread_id", "P"},
                                                      {"session_id", "P"},
                                                      {"thread_source", "subagent"},
                                                      {"agent_nickname", "pusher"}}));
  home.codex("2026-12-12T07-00-05-C", home.codexLine("event_msg", 25, codexCommand("git push origin main")));
}

struct Case {
  const char* name;
  std::function<void(AgentHome&)> write;
  std::string session;
  std::string pushFrom;   // how the id of the tool use that pushed in the later file begins
  double lastActivityAt;  // seconds after the fixtures' base
  std::string subAgent;
};

TEST(PassOrder, ASessionsActivitiesFromSeveralFilesAreAllApplied) {
  const Case cases[] = {
      {"Claude Code session with a sub-agent", claudeCodeWithSubAgent, "claude-code:S",
       "claude-code:S:toolu_push", 30, "a1"},
      {"Codex thread with a child", codexWithChild, "codex:P", "codex:C:@", 40, "C"},
  };
  for (const auto& test : cases) {
    AgentHome home;
    test.write(home);
    AgentListeners::ListeningLoop loop(home.configuration(), home.surroundings());
    const auto batch = loop.pass();
    ASSERT_TRUE(std::any_of(batch.begin(), batch.end(), [&](const AgentActivity& a) {
      return a.id.starts_with(test.pushFrom) && a.id.ends_with("#codePushed");
    })) << test.name;

    SessionRegistry registry;
    EXPECT_THAT(fold(batch, registry), IsEmpty()) << test.name;
    const auto session = registry.session(test.session);
    ASSERT_TRUE(session) << test.name;
    EXPECT_EQ(session->lastActivityAt, home.at(test.lastActivityAt)) << test.name;
    EXPECT_EQ(session->status, SessionStatus::idle) << test.name;  // the turn that ended last
    ASSERT_EQ(session->subAgents.size(), 1u) << test.name;
    EXPECT_EQ(session->subAgents[0].id, test.subAgent) << test.name;
  }
}

// Within one moment the files' order stands: a session's start still comes
// before the prompt of the same line.
TEST(PassOrder, EqualTimesKeepTheOrderTheListenerGaveThem) {
  AgentHome home;
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Ship it"}}));
  home.claudeCode("S", home.claudeCodeLine("assistant", "S", 10, "s1",
                                           {{"role", "assistant"}, {"content", {{{"type", "text"}, {"text", "On it"}}}}},
                                           "a1"),
                  "a1");
  home.claudeCode("S", home.claudeCodeLine("assistant", "S", 10, "s2", bash("toolu_push", "git push"), "a1"), "a1");
  home.claudeCode("T", home.claudeCodeLine("user", "T", 5, "u1", {{"content", "Earlier session"}}));
  AgentListeners::ListeningLoop loop(home.configuration(), home.surroundings());
  const auto batch = loop.pass();
  EXPECT_THAT(testing::names(batch),
              ElementsAre("claude-code:T:start@0 sessionStarted", "claude-code:T:u1 promptSubmitted",
                          "claude-code:S:start@0 sessionStarted", "claude-code:S:u1 promptSubmitted",
                          "claude-code:S:subagent:a1:s1 subAgentUpdated", "claude-code:S:toolu_push toolUsed",
                          "claude-code:S:toolu_push#codePushed codePushed",
                          "claude-code:S:subagent:a1:s2 subAgentUpdated"));
  SessionRegistry registry;
  EXPECT_THAT(fold(batch, registry), IsEmpty());
}

// A sub-agent's line dated before its session's first line cannot be
// applied in any order: before the start the session is unknown, after it
// the line is stale. Its sub-agent report is held by the registry and
// reaches the session all the same.
TEST(PassOrder, ASubAgentLineOlderThanItsSessionsStartIsRefusedButTheSubAgentIsKept) {
  AgentHome home;
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Ship it"}}));
  home.claudeCode("S", home.claudeCodeLine("assistant", "S", 5, "s1", bash("toolu_early", "git push"), "a1"), "a1");
  AgentListeners::ListeningLoop loop(home.configuration(), home.surroundings());
  SessionRegistry registry;
  EXPECT_THAT(fold(loop.pass(), registry),
              ElementsAre("claude-code:S:toolu_early unknownSession", "claude-code:S:toolu_early#codePushed unknownSession",
                          "claude-code:S:subagent:a1:s1 unknownSession"));
  const auto session = registry.session("claude-code:S");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->lastActivityAt, home.at(10));
  ASSERT_EQ(session->subAgents.size(), 1u);
  EXPECT_EQ(session->subAgents[0].id, "a1");
  EXPECT_EQ(session->subAgents[0].lastActivityAt, home.at(5));
}

}  // namespace passOrderTests
}  // namespace
}  // namespace vessamire
