#include <gtest/gtest.h>

#include <cmath>

#include "Notifications/HookAttentionActivities.h"
#include "LifecycleReports.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hookAttentionActivitiesTests {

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

struct PassiveCase {
  const char* label;
  AgentEvent event;
  Time timestamp;
  bool kept;
};

// A session the hooks cover: what only its transcript tells passes, what
// would set its status or waiting state does not, unless it shows the end
// of a wait the hooks gave.
TEST(HookAttentionActivities, KeepsWhatOnlyTheTranscriptTellsOfACoveredSession) {
  const std::vector<PassiveCase> working = {
      {"title", events::SessionStarted{AgentKind::claudeCode, "/w", "Ship it"}, 11, true},
      {"prompt", events::PromptSubmitted{"push the fix"}, 11, true},
      {"tool use", events::ToolUsed{"Bash", "git push origin main"}, 11, true},
      {"push", events::CodePushed{}, 11, true},
      {"pull request", events::PullRequestOpened{}, 11, true},
      {"research", events::ResearchPerformed{}, 11, true},
      {"sub-agent", events::SubAgentUpdated{SubAgentUpdate{"a1", "Explore", SubAgentPhase::working}}, 11, true},
      {"question", events::WaitingForUser{"Question for you", std::nullopt}, 11, false},
      {"answer", events::QuestionAnswered{}, 11, false},
      {"turn's end", events::TurnCompleted{}, 11, false},
      {"end", events::SessionEnded{}, 11, false},
  };
  const std::vector<PassiveCase> waiting = {
      {"answer after the wait", events::QuestionAnswered{}, 11, true},
      {"interruption after the wait", events::TurnCompleted{}, 11, true},
      {"end after the wait", events::SessionEnded{}, 11, true},
      {"turn's end before the wait", events::TurnCompleted{}, 9, false},
      {"turn's end with the wait", events::TurnCompleted{}, 10, false},
      {"another question after the wait", events::WaitingForUser{"Question for you", std::nullopt}, 11, false},
      {"tool use after the wait", events::ToolUsed{"Read", "notes.md"}, 11, true},
  };
  const auto check = [](LifecycleEvent stored, const std::vector<PassiveCase>& cases) {
    for (const auto& c : cases) {
      HookAttentionActivities hooks;
      (void)hooks.receive({report("a", stored, 10)}, both, {});
      const AgentActivity covered{"claude-code:a:x", "claude-code:a", c.timestamp, c.event};
      const AgentActivity other{"claude-code:b:x", "claude-code:b", c.timestamp, c.event};
      const auto kept = hooks.passive({covered, other});
      const std::vector<AgentActivity> expected =
          c.kept ? std::vector<AgentActivity>{covered, other} : std::vector<AgentActivity>{other};
      EXPECT_EQ(kept, expected) << c.label;
    }
  };
  check(LifecycleEvent::preToolUse, working);
  check(LifecycleEvent::permissionRequest, waiting);
  check(LifecycleEvent::userQuestion, waiting);
}

// A session whose transcript speaks still takes each report's own word:
// a line read after its report is older than it and refused, so the
// prompt's report is what begins the turn and a tool's report what keeps
// it working.
TEST(HookAttentionActivities, AReportOfASessionTheListenersFollowSaysWhatItSays) {
  const std::vector<SequenceCase> cases = {
      {"prompt", {report("a", LifecycleEvent::stop, 10)}, {report("a", LifecycleEvent::userPromptSubmit, 11)},
       {"session sessionStarted", "state promptSubmitted"}},
      {"tool use", {report("a", LifecycleEvent::stop, 10)}, {report("a", LifecycleEvent::preToolUse, 11)},
       {"session sessionStarted", "state toolUsed"}},
      {"allowed", {report("a", LifecycleEvent::permissionRequest, 10)}, {report("a", LifecycleEvent::postToolUse, 11)},
       {"session sessionStarted", "answered questionAnswered", "state toolUsed"}},
      {"permission", {report("a", LifecycleEvent::preToolUse, 10)},
       {report("a", LifecycleEvent::permissionRequest, 11)},
       {"session sessionStarted", "state waitingForUser"}},
      {"stop", {report("a", LifecycleEvent::preToolUse, 10)}, {report("a", LifecycleEvent::stop, 11)},
       {"session sessionStarted", "state turnCompleted"}},
      {"end", {report("a", LifecycleEvent::preToolUse, 10)}, {report("a", LifecycleEvent::sessionEnd, 11)},
       {"session sessionStarted", "state sessionEnded"}},
  };
  for (const auto& c : cases) {
    HookAttentionActivities hooks;
    (void)hooks.receive(c.first, both, {});
    (void)hooks.passive({{"claude-code:a:1", "claude-code:a", 10.5, events::ToolUsed{"Bash", "ls"}}});
    EXPECT_EQ(outline(hooks.receive(c.second, both, {})), c.expected) << c.label;
  }
}

// The transcript may show a wait's end before the app reads the report
// that began the wait.
TEST(HookAttentionActivities, AWaitEndSeenBeforeItsReportStillEndsIt) {
  const AgentActivity interrupted{"claude-code:a:end", "claude-code:a", 12, events::TurnCompleted{}};
  const AgentActivity earlier{"claude-code:a:early", "claude-code:a", 10.5, events::TurnCompleted{}};
  struct HeldCase {
    const char* label;
    std::vector<AgentActivity> listened;
    std::vector<LifecycleReport> then;
    std::vector<std::string> expected;
  };
  const std::vector<HeldCase> held = {
      {"end after the request", {interrupted}, {report("a", LifecycleEvent::permissionRequest, 11)},
       {"session sessionStarted", "state waitingForUser", "end turnCompleted"}},
      {"the latest end", {interrupted, earlier}, {report("a", LifecycleEvent::userQuestion, 11)},
       {"session sessionStarted", "state waitingForUser", "end turnCompleted"}},
      {"end before the request", {earlier}, {report("a", LifecycleEvent::permissionRequest, 11)},
       {"session sessionStarted", "state waitingForUser"}},
      {"no wait", {interrupted}, {report("a", LifecycleEvent::stop, 11)},
       {"session sessionStarted", "state turnCompleted"}},
  };
  for (const auto& c : held) {
    HookAttentionActivities hooks;
    (void)hooks.receive({report("a", LifecycleEvent::preToolUse, 10)}, both, {});
    EXPECT_TRUE(hooks.passive(c.listened).empty()) << c.label;
    EXPECT_EQ(outline(hooks.receive(c.then, both, {})), c.expected) << c.label;
  }
  // Used once, and forgotten once a report newer than it is read.
  HookAttentionActivities hooks;
  (void)hooks.receive({report("a", LifecycleEvent::preToolUse, 10)}, both, {});
  (void)hooks.passive({interrupted});
  (void)hooks.receive({report("a", LifecycleEvent::permissionRequest, 11)}, both, {});
  EXPECT_TRUE(hooks.waitEnds.empty());
  EXPECT_EQ(hooks.passive({interrupted}).size(), 1u);  // the stored report waits: it passes at once
  (void)hooks.receive({report("a", LifecycleEvent::preToolUse, 11.5)}, both, {});
  (void)hooks.passive({AgentActivity{"claude-code:a:later", "claude-code:a", 12, events::TurnCompleted{}}});
  EXPECT_EQ(hooks.waitEnds.size(), 1u);
  EXPECT_EQ(outline(hooks.receive({report("a", LifecycleEvent::permissionRequest, 13)}, both, {})),
            (std::vector<std::string>{"session sessionStarted", "state waitingForUser"}));
  EXPECT_TRUE(hooks.waitEnds.empty());
}

TEST(HookAttentionActivities, TheAppsAnswerEndsTheWait) {
  HookAttentionActivities hooks;
  const auto waiting = report("a", LifecycleEvent::permissionRequest, 10);
  (void)hooks.receive({waiting}, both, {});
  EXPECT_EQ(hooks.answered("claude-code:a", 12),
            (std::vector<AgentActivity>{{"hook:" + waiting.id.uppercasedText() + ":answered", "claude-code:a", 12,
                                         events::QuestionAnswered{}}}));
  EXPECT_EQ(hooks.answered("claude-code:a", 10).size(), 1u);
  // A report newer than the answer is a wait the answer did not see.
  EXPECT_TRUE(hooks.answered("claude-code:a", 9).empty());
  EXPECT_TRUE(hooks.answered("claude-code:b", 12).empty());
  EXPECT_TRUE(hooks.answered("claude-code:a", std::nan("")).empty());
}

}  // namespace hookAttentionActivitiesTests
}  // namespace
}  // namespace vessamire
