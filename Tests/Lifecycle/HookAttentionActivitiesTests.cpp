#include <gtest/gtest.h>

#include "Notifications/HookAttentionActivities.h"
#include "LifecycleReports.h"

namespace vessamire {
namespace {

const std::set<AgentKind> both = {AgentKind::claudeCode, AgentKind::codex};

LifecycleReport report(std::string session, LifecycleEvent event, Time observedAt,
                       AgentKind agent = AgentKind::claudeCode,
                       std::optional<SessionStatus> effective = std::nullopt) {
  LifecycleReport value = testing::lifecycleReport(std::move(session), event, observedAt, agent, "/w");
  value.effectiveStatus = effective;
  return value;
}

AgentSession session(std::string id, std::optional<std::string> title, std::optional<AgentQuestion> question) {
  AgentSession value;
  value.id = std::move(id);
  value.title = std::move(title);
  value.question = std::move(question);
  return value;
}

AgentQuestion question() {
  AgentQuestion value;
  value.kind = AgentQuestion::Kind::permission;
  return value;
}

// Each activity as "<suffix> <event name>", in order.
std::vector<std::string> outline(const std::vector<AgentActivity>& activities) {
  std::vector<std::string> lines;
  for (const auto& activity : activities) {
    const auto colon = activity.id.rfind(':');
    lines.push_back(activity.id.substr(colon + 1) + " " + std::string(eventName(activity.event)));
  }
  return lines;
}

struct SequenceCase {
  const char* label;
  std::vector<LifecycleReport> first;
  std::vector<LifecycleReport> second;
  std::vector<std::string> expected;  // the outline of the second call
};

TEST(HookAttentionActivities, EmitsForStrictlyNewerReportsOnly) {
  const auto permission = report("a", LifecycleEvent::permissionRequest, 10);
  const auto question = report("a", LifecycleEvent::userQuestion, 10);
  const std::vector<SequenceCase> cases = {
      {"same reports again", {permission}, {permission}, {}},
      {"same time, other report", {permission}, {report("a", LifecycleEvent::stop, 10)}, {}},
      {"a millisecond later", {permission}, {report("a", LifecycleEvent::stop, 10.001)},
       {"session sessionStarted", "answered questionAnswered", "state turnCompleted"}},
      {"answered by a tool use", {permission}, {report("a", LifecycleEvent::postToolUse, 11)},
       {"session sessionStarted", "answered questionAnswered", "state toolUsed"}},
      {"waiting after waiting", {question}, {report("a", LifecycleEvent::permissionRequest, 11)},
       {"session sessionStarted", "state waitingForUser"}},
      {"session start resets", {permission}, {report("a", LifecycleEvent::sessionStart, 11)},
       {"session sessionStarted", "answered questionAnswered", "reset sessionEnded", "idle sessionStarted"}},
      {"interrupt resets", {}, {report("a", LifecycleEvent::interrupt, 11)},
       {"session sessionStarted", "reset sessionEnded", "idle sessionStarted"}},
      {"compaction of a known session", {permission}, {report("a", LifecycleEvent::sessionCompacted, 11)}, {}},
      {"first report a bare compaction", {}, {report("a", LifecycleEvent::sessionCompacted, 11)},
       {"session sessionStarted"}},
      {"first report a compaction with status", {},
       {report("a", LifecycleEvent::sessionCompacted, 11, AgentKind::claudeCode, SessionStatus::working)},
       {"session sessionStarted", "state toolUsed"}},
      {"prompt", {}, {report("a", LifecycleEvent::userPromptSubmit, 1)}, {"session sessionStarted", "state promptSubmitted"}},
      {"end", {}, {report("a", LifecycleEvent::sessionEnd, 1)}, {"session sessionStarted", "state sessionEnded"}},
      {"failure is work", {}, {report("a", LifecycleEvent::postToolUseFailure, 1)},
       {"session sessionStarted", "state toolUsed"}},
      {"oldest first across sessions", {},
       {report("late", LifecycleEvent::stop, 30), report("early", LifecycleEvent::preToolUse, 10, AgentKind::codex)},
       {"session sessionStarted", "state toolUsed", "session sessionStarted", "state turnCompleted"}},
  };
  for (const auto& c : cases) {
    HookAttentionActivities hooks;
    (void)hooks.receive(c.first, both, {});
    EXPECT_EQ(outline(hooks.receive(c.second, both, {})), c.expected) << c.label;
  }
}

TEST(HookAttentionActivities, BuildsActivitiesFromTheReportAndTheKnownSession) {
  HookAttentionActivities hooks;
  auto waiting = report("a", LifecycleEvent::permissionRequest, 10);
  waiting.workingDirectory = "/project";
  const std::vector<AgentSession> sessions = {session("claude-code:a", "Fix the tests", question()),
                                              session("claude-code:a", "Second of the same id", std::nullopt)};
  const auto activities = hooks.receive({waiting}, both, sessions);
  const std::string prefix = "hook:" + waiting.id.uppercasedText() + ":";
  ASSERT_EQ(activities.size(), 2u);
  EXPECT_EQ(activities[0], (AgentActivity{prefix + "session", "claude-code:a", 10,
                                          events::SessionStarted{AgentKind::claudeCode, "/project", "Fix the tests"}}));
  EXPECT_EQ(activities[1],
            (AgentActivity{prefix + "state", "claude-code:a", 10, events::WaitingForUser{"Permission needed", question()}}));

  const auto codexQuestion = report("q", LifecycleEvent::userQuestion, 11, AgentKind::codex);
  const auto asked = hooks.receive({waiting, codexQuestion}, both, {});
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].sessionID, "codex:q");
  EXPECT_EQ(asked[0].event, AgentEvent(events::SessionStarted{AgentKind::codex, "/w", std::nullopt}));
  EXPECT_EQ(asked[1].event, AgentEvent(events::WaitingForUser{"Question for you", std::nullopt}));
  EXPECT_EQ(asked[1].id, "hook:" + codexQuestion.id.uppercasedText() + ":state");
}

TEST(HookAttentionActivities, ForgetsSessionsOfDisabledAgentsAndMissingReports) {
  HookAttentionActivities hooks;
  const auto claude = report("a", LifecycleEvent::stop, 1);
  const auto codex = report("b", LifecycleEvent::stop, 2, AgentKind::codex);
  EXPECT_EQ(hooks.receive({claude, codex}, {AgentKind::claudeCode}, {}).size(), 2u);
  EXPECT_EQ(hooks.reports.size(), 1u);
  EXPECT_TRUE(hooks.receive({claude, codex}, {AgentKind::claudeCode}, {}).empty());
  // Disabling the agent forgets its session; enabling it again makes the
  // same report new.
  EXPECT_TRUE(hooks.receive({claude, codex}, {AgentKind::codex}, {}).size() == 2u);
  EXPECT_EQ(hooks.reports.count("claude-code:a"), 0u);
  EXPECT_EQ(outline(hooks.receive({claude, codex}, both, {})),
            (std::vector<std::string>{"session sessionStarted", "state turnCompleted"}));
  EXPECT_TRUE(hooks.receive({codex}, both, {}).empty());
  EXPECT_EQ(hooks.reports.size(), 1u);
}

TEST(HookAttentionActivities, PassesOnlyListenerActivitiesOfSessionsWithoutReports) {
  HookAttentionActivities hooks;
  (void)hooks.receive({report("a", LifecycleEvent::stop, 1)}, both, {});
  const std::vector<AgentActivity> listened = {
      {"claude-code:a:1", "claude-code:a", 1, events::TurnCompleted{}},
      {"claude-code:b:1", "claude-code:b", 2, events::TurnCompleted{}},
      {"codex:a:1", "codex:a", 3, events::SessionEnded{}},
      {"claude-code:a:2", "claude-code:a", 4, events::SessionEnded{}},
  };
  EXPECT_EQ(hooks.passive(listened), (std::vector<AgentActivity>{listened[1], listened[2]}));
}

}  // namespace
}  // namespace vessamire
