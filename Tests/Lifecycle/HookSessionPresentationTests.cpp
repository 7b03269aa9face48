/*
 * Checks how reports from the agents' hooks are laid over the sessions that the listeners found.
 * The tests feed batches of reports through receive and, where the end of a wait matters,
 * activities through observe, then compare what presenting returns for a list of sessions and a
 * set of enabled agents. The presentation keeps state between these calls, so their order counts:
 * an activity observed before the session has a report is not noted. The two helpers give reports
 * and listened sessions different directories, so a result shows which source it came from.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "Lifecycle/HookSessionPresentation.h"
#include "LifecycleReports.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hookSessionPresentationTests {

// The agents whose reports may change the list. Tests that pass a smaller set, or none, check that
// the other agents' sessions stay as listened.
const std::set<AgentKind> both = {AgentKind::claudeCode, AgentKind::codex};

// Takes the session id without its agent prefix: "a" with the default agent ends up under
// "claude-code:a" in the maps and in the shown list.
LifecycleReport report(std::string session, LifecycleEvent event, Time observedAt,
                       AgentKind agent = AgentKind::claudeCode, std::string directory = "/hook") {
  return testing::lifecycleReport(std::move(session), event, observedAt, agent, std::move(directory));
}

// Takes the full id with the agent prefix, unlike report(). The title, summary, start time and
// question are filled in so that a test notices when the overlay drops or replaces one of them.
AgentSession session(std::string id, SessionStatus status, Time lastActivityAt, AgentKind kind = AgentKind::claudeCode) {
  AgentSession value;
  value.id = std::move(id);
  value.kind = kind;
  value.workingDirectory = "/listener";
  value.title = "title";
  value.status = status;
  value.startedAt = 1;
  value.lastActivityAt = lastActivityAt;
  value.lastActivitySummary = "summary";
  // An empty question still counts as a value, which is what keepsQuestion looks for.
  value.question = AgentQuestion{};
  return value;
}

TEST(HookSessionPresentation, LeavesEverythingAloneWithoutEnabledAgents) {
  HookSessionPresentation presentation;
  presentation.receive({report("a", LifecycleEvent::stop, 50)});
  // Neither by latest activity nor by id is this the sorted order, and a stop report exists for
  // the second session. With no agents enabled, both the sorting and the overlay must be left out.
  const std::vector<AgentSession> unsorted = {session("claude-code:z", SessionStatus::working, 1),
                                              session("claude-code:a", SessionStatus::working, 9)};
  EXPECT_EQ(presentation.presenting(unsorted, {}), unsorted);
}

// One batch of reports laid over a listened session that is working, was last active at 10 and has
// a question.
struct OverlayCase {
  const char* label;
  std::vector<LifecycleReport> batch;
  SessionStatus status;
  // The question stays with a waiting status and with a report that brings no status of its own; a
  // hook status of idle or ended removes it.
  bool keepsQuestion;
  // The later of the session's 10 and the report's time. The report at 5 leaves it at 10, although
  // its status is still taken.
  Time lastActivityAt;
};

TEST(HookSessionPresentation, OverlaysTheHookStatusOnAKnownSession) {
  const std::vector<OverlayCase> cases = {
      {"permission request", {report("a", LifecycleEvent::permissionRequest, 20)}, SessionStatus::waitingForUser, true, 20},
      {"stop", {report("a", LifecycleEvent::stop, 20)}, SessionStatus::idle, false, 20},
      {"older report", {report("a", LifecycleEvent::sessionEnd, 5)}, SessionStatus::ended, false, 10},
      {"bare compaction", {report("a", LifecycleEvent::sessionCompacted, 20)}, SessionStatus::working, true, 20},
  };
  for (const auto& c : cases) {
    HookSessionPresentation presentation;
    presentation.receive(c.batch);
    const auto shown = presentation.presenting({session("claude-code:a", SessionStatus::working, 10)}, both);
    ASSERT_EQ(shown.size(), 1u) << c.label;
    EXPECT_EQ(shown[0].status, c.status) << c.label;
    EXPECT_EQ(shown[0].question.has_value(), c.keepsQuestion) << c.label;
    // The directory comes from the report even where the status does not, as in the compaction
    // row.
    EXPECT_EQ(shown[0].workingDirectory, "/hook") << c.label;
    EXPECT_EQ(shown[0].lastActivityAt, c.lastActivityAt) << c.label;
    EXPECT_EQ(shown[0].title, "title") << c.label;
    EXPECT_EQ(shown[0].lastActivitySummary, "summary") << c.label;
    EXPECT_EQ(shown[0].startedAt, 1) << c.label;
  }
}

// One hook event, reported at 20, against what the listener says at lastActivityAt.
struct YieldCase {
  const char* label;
  LifecycleEvent event;
  SessionStatus listened;
  Time lastActivityAt;
  std::optional<AgentEvent> applied;  // applied at lastActivityAt
  SessionStatus shown;
};

// The hooks say nothing between a permission request and the tool's end:
// their wait yields to an answer, an interruption or an end after it, but
// not to other work, such as a message's parallel tool calls that Claude
// Code writes while the first one's permission is open.
TEST(HookSessionPresentation, AWaitFromTheHooksYieldsOnlyToWhatEndsIt) {
  // An answer at 25 ends the wait that began at 20, but the same answer at 15 does not, and
  // neither does a turn completed at exactly 20: the end must be strictly later. The last two rows
  // show that a hook status other than waiting does not yield, even to a later answer or turn end.
  const std::vector<YieldCase> cases = {
      {"interrupted after the request", LifecycleEvent::permissionRequest, SessionStatus::idle, 25,
       events::TurnCompleted{}, SessionStatus::idle},
      {"answered after the request", LifecycleEvent::permissionRequest, SessionStatus::working, 25,
       events::QuestionAnswered{}, SessionStatus::working},
      {"answered after the question", LifecycleEvent::userQuestion, SessionStatus::working, 25,
       events::QuestionAnswered{}, SessionStatus::working},
      {"ended after the request", LifecycleEvent::permissionRequest, SessionStatus::ended, 25, events::SessionEnded{},
       SessionStatus::ended},
      {"a parallel tool call after the request", LifecycleEvent::permissionRequest, SessionStatus::working, 25,
       events::ToolUsed{"Read", "notes.txt"}, SessionStatus::waitingForUser},
      {"a prompt after the question", LifecycleEvent::userQuestion, SessionStatus::working, 25,
       events::PromptSubmitted{"go on"}, SessionStatus::waitingForUser},
      {"working after the request, nothing applied", LifecycleEvent::permissionRequest, SessionStatus::working, 25,
       std::nullopt, SessionStatus::waitingForUser},
      {"asks again after the request", LifecycleEvent::permissionRequest, SessionStatus::waitingForUser, 25,
       events::WaitingForUser{"Question for you", std::nullopt}, SessionStatus::waitingForUser},
      {"idle at the request's time", LifecycleEvent::permissionRequest, SessionStatus::idle, 20,
       events::TurnCompleted{}, SessionStatus::waitingForUser},
      {"working before the request", LifecycleEvent::permissionRequest, SessionStatus::working, 15,
       events::QuestionAnswered{}, SessionStatus::waitingForUser},
      {"working after a stop", LifecycleEvent::stop, SessionStatus::working, 25, events::QuestionAnswered{},
       SessionStatus::idle},
      {"idle after a tool use", LifecycleEvent::preToolUse, SessionStatus::idle, 25, events::TurnCompleted{},
       SessionStatus::working},
  };
  for (const auto& c : cases) {
    HookSessionPresentation presentation;
    // Must come before observe, which notes the end of a wait only for a session with a stored
    // report.
    presentation.receive({report("a", c.event, 20)});
    // In the row with nothing applied, the listener's working status at 25 must not be enough to
    // end the wait.
    if (c.applied) presentation.observe({AgentActivity{"claude-code:a:x", "claude-code:a", c.lastActivityAt, *c.applied}});
    const auto shown = presentation.presenting({session("claude-code:a", c.listened, c.lastActivityAt)}, both);
    ASSERT_EQ(shown.size(), 1u) << c.label;
    EXPECT_EQ(shown[0].status, c.shown) << c.label;
    // The activity time does not go back: a session last active at 15 shows the report's 20.
    EXPECT_EQ(shown[0].lastActivityAt, std::max<Time>(c.lastActivityAt, 20)) << c.label;
    EXPECT_EQ(shown[0].workingDirectory, "/hook") << c.label;
  }
}

// A wait end of a session without a stored report is not noted, and one
// noted is forgotten with the session's report; a newer wait is not ended
// by an end before it.
TEST(HookSessionPresentation, NotesWaitEndsOnlyOfSessionsWithReports) {
  HookSessionPresentation presentation;
  const AgentActivity answer{"x", "claude-code:a", 25, events::QuestionAnswered{}};
  presentation.observe({answer});
  EXPECT_TRUE(presentation.waitEnds.empty());

  presentation.receive({report("a", LifecycleEvent::permissionRequest, 20)});
  // The later end comes first, so the one at 22 must not replace the noted 25.
  presentation.observe({answer, AgentActivity{"y", "claude-code:a", 22, events::TurnCompleted{}}});
  EXPECT_EQ(presentation.waitEnds, (std::map<std::string, Time>{{"claude-code:a", 25}}));

  // This request at 30 is newer than the noted end at 25, so the session waits again, although the
  // listener has it working at 31.
  presentation.receive({report("a", LifecycleEvent::permissionRequest, 30)});
  const auto shown = presentation.presenting({session("claude-code:a", SessionStatus::working, 31)}, both);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].status, SessionStatus::waitingForUser);

  // A batch stands for the whole set of stored reports. One with only "b" drops the report of "a",
  // and the noted end goes with it.
  presentation.receive({report("b", LifecycleEvent::stop, 5)});
  EXPECT_TRUE(presentation.waitEnds.empty());
}

TEST(HookSessionPresentation, ShowsSessionsOnlyTheHooksKnow) {
  HookSessionPresentation presentation;
  presentation.receive({report("x", LifecycleEvent::userPromptSubmit, 30, AgentKind::codex, "/cx"),
                        report("c", LifecycleEvent::sessionCompacted, 40)});
  // Without listened sessions, the report's time has to serve as both the start and the last
  // activity.
  const auto shown = presentation.presenting({}, both);
  AgentSession codex;
  codex.id = "codex:x";
  codex.kind = AgentKind::codex;
  codex.workingDirectory = "/cx";
  codex.status = SessionStatus::working;
  codex.startedAt = 30;
  codex.lastActivityAt = 30;
  AgentSession compacted;
  compacted.id = "claude-code:c";
  compacted.kind = AgentKind::claudeCode;
  compacted.workingDirectory = "/hook";
  // A compaction brings no status and there is no listened session to take one from, so idle is
  // shown.
  compacted.status = SessionStatus::idle;
  compacted.startedAt = 40;
  compacted.lastActivityAt = 40;
  // The report at 40 comes before the one at 30, although it was second in the batch. The
  // parentheses keep the macro from splitting the list at its comma.
  EXPECT_EQ(shown, (std::vector<AgentSession>{compacted, codex}));
  EXPECT_TRUE(presentation.presenting({}, {AgentKind::claudeCode}) == std::vector<AgentSession>{compacted});
}

TEST(HookSessionPresentation, TakesOnlyNewerReportsAndForgetsMissingSessions) {
  HookSessionPresentation presentation;
  presentation.receive({report("a", LifecycleEvent::stop, 20)});
  // Older than the stored report at 20, so neither the report nor the status may change.
  presentation.receive({report("a", LifecycleEvent::preToolUse, 10)});
  EXPECT_EQ(presentation.statuses.at("claude-code:a"), SessionStatus::idle);
  EXPECT_EQ(presentation.reports.at("claude-code:a").observedAt, 20);

  // A compaction without a carried status replaces the report but not the status.
  presentation.receive({report("a", LifecycleEvent::sessionCompacted, 30)});
  EXPECT_EQ(presentation.reports.at("claude-code:a").event, LifecycleEvent::sessionCompacted);
  EXPECT_EQ(presentation.statuses.at("claude-code:a"), SessionStatus::idle);

  presentation.receive({report("b", LifecycleEvent::stop, 5)});
  EXPECT_EQ(presentation.reports.count("claude-code:a"), 0u);
  EXPECT_EQ(presentation.statuses.count("claude-code:a"), 0u);
  const auto shown = presentation.presenting({session("claude-code:a", SessionStatus::working, 10)}, {AgentKind::claudeCode});
  // The listened "a" at 10 comes first, then "b" at 5, which only its report knows. Comparing "a"
  // as a whole shows that nothing of its forgotten reports is left on it.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], session("claude-code:a", SessionStatus::working, 10));
}

TEST(HookSessionPresentation, OrdersByLatestActivityThenById) {
  HookSessionPresentation presentation;
  // Both have the time 7, so the id decides, and "claude-code:a" goes before "codex:a" despite the
  // order in the batch.
  presentation.receive({report("a", LifecycleEvent::stop, 7, AgentKind::codex),
                        report("a", LifecycleEvent::stop, 7, AgentKind::claudeCode)});
  // The repeated "claude-code:old" at 99 would lead the list if it counted; the first one at 3
  // puts it last.
  const auto shown = presentation.presenting({session("claude-code:old", SessionStatus::idle, 3),
                                              session("codex:new", SessionStatus::idle, 9, AgentKind::codex),
                                              session("claude-code:old", SessionStatus::ended, 99)},
                                             both);
  std::vector<std::string> ids;
  for (const auto& s : shown) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"codex:new", "claude-code:a", "codex:a", "claude-code:old"}));
  EXPECT_EQ(shown.back().status, SessionStatus::idle);  // the first of two with one id
}

TEST(HookSessionPresentation, LeavesSessionsOfOtherAgentsUntouched) {
  HookSessionPresentation presentation;
  // Would show the session as ended if codex were among the enabled agents below.
  presentation.receive({report("x", LifecycleEvent::sessionEnd, 50, AgentKind::codex)});
  const auto listener = session("codex:x", SessionStatus::working, 10, AgentKind::codex);
  EXPECT_EQ(presentation.presenting({listener}, {AgentKind::claudeCode}), std::vector<AgentSession>{listener});
}

}  // namespace hookSessionPresentationTests
}  // namespace
}  // namespace vessamire
