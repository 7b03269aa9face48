/*
 * Checks how a tally turns batches of agent activities into analytics counts for sessions seen,
 * questions shown and turns finished. Each test builds its own tally with the launch time, passes
 * batches to count along with a function that finds the agent kind of a session, and compares the
 * returned counts. What was already counted stays in the tally between calls, as remembered
 * sessions and remembered activities, so the order of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Analytics/AnalyticsActivityTally.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace analyticsActivityTallyTests {

using E = AnalyticsEvent;
constexpr Time launch = 800000000;

// The default time is ten seconds after launch, late enough to count; tests of the time limit pass
// their own.
AgentActivity activity(std::string id, std::string session, AgentEvent event, Time at = launch + 10) {
  return {std::move(id), std::move(session), at, std::move(event)};
}

std::optional<AgentKind> kindOf(const std::string& sessionID) { return agentOfID(sessionID); }

TEST(AnalyticsActivityTally, EmptyListCountsNothing) {
  AnalyticsActivityTally tally(launch);
  EXPECT_TRUE(tally.count({}, kindOf).empty());
  EXPECT_EQ(tally.rememberedSessions(), 0u);
  EXPECT_EQ(tally.rememberedActivities(), 0u);
}

TEST(AnalyticsActivityTally, SessionAndQuestionCountOncePerRun) {
  AnalyticsActivityTally tally(launch);
  const std::vector<AgentActivity> batch = {
      activity("codex:s1:1", "codex:s1", events::PromptSubmitted{"fix it"}),
      activity("codex:s1:2", "codex:s1", events::WaitingForUser{}),
  };
  // The prompt brings in the session and nothing else, so the question count comes from the second
  // activity alone.
  EXPECT_EQ(tally.count(batch, kindOf),
            (AnalyticsCounts{{E::SessionSeen{AgentKind::codex}, 1}, {E::QuestionShown{AgentKind::codex}, 1}}));
  EXPECT_TRUE(tally.count(batch, kindOf).empty());
}

TEST(AnalyticsActivityTally, QuestionsAndTurnsShareOneMemory) {
  AnalyticsActivityTally tally(launch);
  // Activities are remembered by identifier, whatever their event. "pi:a:1" counts as a turn, so
  // the question under the same identifier adds nothing; "pi:a:2" counts once of its two times,
  // which makes two turns.
  const auto counts = tally.count({activity("pi:a:1", "pi:a", events::TurnCompleted{}),
                                   activity("pi:a:1", "pi:a", events::WaitingForUser{}),
                                   activity("pi:a:2", "pi:a", events::TurnCompleted{}),
                                   activity("pi:a:2", "pi:a", events::TurnCompleted{})},
                                  kindOf);
  EXPECT_EQ(counts, (AnalyticsCounts{{E::SessionSeen{AgentKind::pi}, 1}, {E::TurnFinished{AgentKind::pi}, 2}}));
}

TEST(AnalyticsActivityTally, SkipsWhatDoesNotCount) {
  AnalyticsActivityTally tally(launch);
  const auto counts = tally.count(
      {
          activity("codex:old:1", "codex:old", events::WaitingForUser{}, launch - 1),
          activity("codex:nan:1", "codex:nan", events::WaitingForUser{}, std::nan("")),
          activity("codex:sub:1", "codex:sub", events::SubAgentUpdated{}),
          activity("nobody:1", "nobody", events::TurnCompleted{}),
          activity("codex:end:1", "codex:end", events::SessionEnded{}),
          activity("codex:edge:1", "codex:edge", events::TurnCompleted{}, launch),
      },
      kindOf);
  // The activity exactly at launch counts, the one a second earlier does not, and neither does the
  // one whose time is not a number. Two sessions but one remembered activity: a session can be
  // counted through an event that is neither a question nor a turn.
  EXPECT_EQ(counts, (AnalyticsCounts{{E::SessionSeen{AgentKind::codex}, 2}, {E::TurnFinished{AgentKind::codex}, 1}}));
  EXPECT_EQ(tally.rememberedSessions(), 2u);
  EXPECT_EQ(tally.rememberedActivities(), 1u);
}

TEST(AnalyticsActivityTally, UnknownKindChangesNeitherMemory) {
  AnalyticsActivityTally tally(launch);
  // Were the session or activity remembered here, it could no longer be counted once its kind
  // became known.
  const auto counts = tally.count({activity("codex:s:1", "codex:s", events::WaitingForUser{})},
                                  [](const std::string&) { return std::optional<AgentKind>(); });
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(tally.rememberedSessions(), 0u);
  EXPECT_EQ(tally.rememberedActivities(), 0u);
}

TEST(AnalyticsActivityTally, FullMemoryIsEmptiedAtTheNextNewIdentifier) {
  AnalyticsActivityTally tally(launch);
  std::vector<AgentActivity> many;
  for (int i = 0; i < 4000; ++i) {
    // All share the activity identifier "x", yet each counts, because sessions are remembered by
    // their own identifier.
    many.push_back(activity("x", "warp:" + std::to_string(i), events::PromptSubmitted{"p"}));
  }
  EXPECT_EQ(tally.count(many, kindOf), (AnalyticsCounts{{E::SessionSeen{AgentKind::warp}, 4000}}));
  EXPECT_EQ(tally.rememberedSessions(), 4000u);
  // A known session, while the memory is full, is still known.
  EXPECT_TRUE(tally.count({activity("y", "warp:0", events::PromptSubmitted{"p"})}, kindOf).empty());
  EXPECT_EQ(tally.rememberedSessions(), 4000u);
  // A new one empties the memory first.
  EXPECT_EQ(tally.count({activity("y", "warp:new", events::PromptSubmitted{"p"})}, kindOf),
            (AnalyticsCounts{{E::SessionSeen{AgentKind::warp}, 1}}));
  EXPECT_EQ(tally.rememberedSessions(), 1u);
  // "warp:0" was forgotten with the rest, so it counts a second time: the price of a bounded
  // memory.
  EXPECT_EQ(tally.count({activity("y", "warp:0", events::PromptSubmitted{"p"})}, kindOf),
            (AnalyticsCounts{{E::SessionSeen{AgentKind::warp}, 1}}));
}

}  // namespace analyticsActivityTallyTests
}  // namespace
}  // namespace vessamire
