/*
 * Feeds activities to the engine's apply and checks what they leave in the state: counters,
 * remembered milestones, ledger, achievements and placed pieces. An activity that is counted can
 * earn achievements in the same call, and those place pieces; one that is refused must leave the
 * state equal to a copy taken before. Activities dated before the installation go to the history
 * counters instead. The state is passed in and changed in place, so calls on one state build on
 * each other and their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Sessions/AgentSession.h"
#include "UnlockEngineTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace unlockEngineTests {

using namespace unlockstest;
using Reason = UnlockEngine::IgnoreReason;
using Condition = Achievement::Condition;
using Metric = Achievement::Metric;

VessamireState installedAt(Time when) {
  VessamireState state = standardEngine().starterState(when);
  return state;
}

TEST(UnlockEngine, SamePushTwiceIsADuplicateAndChangesNothing) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  // The last argument is the current time; with later, far past the activity, the check for future
  // dates can't interfere.
  const auto first = engine.apply(push("t1", at("2026-03-01T10:00:00Z")), state, nullptr, later);
  EXPECT_TRUE(first.isCounted());
  EXPECT_EQ(state.stats.pushes, 1);
  const VessamireState before = state;
  const auto second = engine.apply(push("t1", at("2026-03-01T10:00:00Z")), state, nullptr, later);
  // The three empty lists matter as much as the reason: a repeat brings no achievement, moment or
  // piece. Comparing the whole state below also catches a counter or ledger touched on the way to
  // the refusal.
  EXPECT_EQ(second, (UnlockEngine::Result{Reason::duplicate, {}, {}, {}}));
  EXPECT_EQ(state, before);
}

// With room for two, the third push drops the oldest from memory and moves countedThrough up to
// its time, 10:00. From then on a push at or before 10:00 can't be told from a forgotten one, so
// it is refused as too old even if its id is new.
TEST(UnlockEngine, ForgetsPastTheLimitAndRefusesAtOrBeforeTheHorizon) {
  const UnlockEngine engine = standardEngine(2);
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  for (const char* time : {"2026-03-01T10:00:00Z", "2026-03-01T10:01:00Z", "2026-03-01T10:02:00Z"}) {
    EXPECT_TRUE(engine.apply(push(time, at(time)), state, nullptr, later).isCounted()) << time;
  }
  EXPECT_EQ(state.countedMilestones.size(), 2u);
  EXPECT_FALSE(state.countedMilestones.contains("2026-03-01T10:00:00Z#codePushed"));
  EXPECT_EQ(state.countedThrough, at("2026-03-01T10:00:00Z"));

  const VessamireState before = state;
  // 09:59 is still after the installation at 09:00, so it is the horizon that refuses it and not
  // the install time.
  EXPECT_EQ(engine.apply(push("new-0959", at("2026-03-01T09:59:00Z")), state, nullptr, later).ignored, Reason::tooOld);
  EXPECT_EQ(engine.apply(push("new-1000", at("2026-03-01T10:00:00Z")), state, nullptr, later).ignored, Reason::tooOld);
  // The forgotten push itself is refused by the horizon, not counted again.
  EXPECT_EQ(engine.apply(push("2026-03-01T10:00:00Z", at("2026-03-01T10:00:00Z")), state, nullptr, later).ignored,
            Reason::tooOld);
  EXPECT_EQ(state, before);
  EXPECT_TRUE(engine.apply(push("new-1003", at("2026-03-01T10:03:00Z")), state, nullptr, later).isCounted());
  // Memory now holds 10:02 and 10:03. pushes stands at 4 because forgetting a milestone takes
  // nothing off the counter.
  EXPECT_EQ(state.countedThrough, at("2026-03-01T10:01:00Z"));
  EXPECT_EQ(state.stats.pushes, 4);
}

// The times tie, so the id decides: a, the smallest, is dropped although c came in first.
// countedThrough becomes noon while two milestones of noon are still remembered.
TEST(UnlockEngine, EqualTimestampsAreForgottenInIdOrder) {
  const UnlockEngine engine = standardEngine(2);
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  const Time noon = at("2026-03-01T12:00:00Z");
  for (const char* id : {"c", "a", "b"}) ASSERT_TRUE(engine.apply(push(id, noon), state, nullptr, later).isCounted());
  EXPECT_EQ(state.countedMilestones,
            (std::map<std::string, Time, std::less<>>{{"b#codePushed", noon}, {"c#codePushed", noon}}));
  EXPECT_EQ(state.countedThrough, noon);
}

// The limit is raised to at least 1, so a zero or negative argument still leaves room for one
// remembered milestone.
TEST(UnlockEngine, LimitBelowTwoIsKeptAsOne) {
  for (const auto& [given, kept] : std::vector<std::pair<int64_t, int64_t>>{{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {2000, 2000}}) {
    EXPECT_EQ(standardEngine(given).countedMilestoneLimit(), kept) << given;
  }
}

// A push from February for a March installation goes to history and leaves stats and the ledger
// alone, yet it is remembered like any other. ship-it is earned even so, dated to the push itself
// and marked as happening while away.
TEST(UnlockEngine, PushBeforeInstallationGoesToHistoryAndEarnsFirstsWhileAway) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  const auto result = engine.apply(push("old", at("2026-02-01T10:00:00Z")), state, nullptr, later);
  ASSERT_TRUE(result.isCounted());
  EXPECT_EQ(state.history.pushes, 1);
  EXPECT_EQ(state.stats.pushes, 0);
  EXPECT_TRUE(state.countedMilestones.contains("old#codePushed"));
  EXPECT_FALSE(state.ledger.has_value());
  ASSERT_EQ(result.earned.size(), 1u);
  EXPECT_EQ(result.earned[0].id, "ship-it");
  EXPECT_TRUE(result.moments[0].whileYouWereAway);
  EXPECT_EQ(result.moments[0].pieceIDs, std::vector<std::string>{"bed"});
  ASSERT_TRUE(state.earned("ship-it"));
  EXPECT_TRUE(state.earned("ship-it")->whileYouWereAway);
  EXPECT_EQ(state.earned("ship-it")->earnedAt, at("2026-02-01T10:00:00Z"));
}

// Two ways a ledger begins. With nothing counted yet it can speak for the whole time since the
// installation, so since is 09:00 on 1 March. With a milestone counted before there was a ledger,
// that one is filed under its own day, but since is the time of the activity that created the
// ledger.
TEST(UnlockEngine, NewLedgerStartsAtInstallationOrIsSeededFromCountedMilestones) {
  const UnlockEngine engine = standardEngine();
  VessamireState fresh = installedAt(at("2026-03-01T09:00:00Z"));
  ASSERT_TRUE(engine.apply(push("p1", at("2026-03-02T10:00:00Z")), fresh, nullptr, later).isCounted());
  ASSERT_TRUE(fresh.ledger);
  EXPECT_EQ(fresh.ledger->since, at("2026-03-01T09:00:00Z"));
  EXPECT_EQ(fresh.ledger->days.at("2026-03-02"), MilestoneCounts(1, 0, 0));
  EXPECT_EQ(fresh.ledger->agents.at("codex"), MilestoneCounts(1, 0, 0));
  // No session is passed and none was seen to start, so the project is unknown and filed under the
  // empty name; the agent is still found from the session id.
  EXPECT_EQ(fresh.ledger->projects.at(""), MilestoneCounts(1, 0, 0));
  EXPECT_TRUE(fresh.ledger->sessions.contains("codex:s1"));

  VessamireState older = installedAt(at("2026-03-01T09:00:00Z"));
  older.stats.pushes = 1;
  // This entry holds just an id and a time, so the claude-code at the front of the id is what
  // yields the claudeCode agent below.
  older.countedMilestones = {{"claude-code:a:t1#codePushed", at("2026-03-01T11:00:00Z")}};
  ASSERT_TRUE(engine.apply(push("p2", at("2026-03-03T10:00:00Z")), older, nullptr, later).isCounted());
  ASSERT_TRUE(older.ledger);
  EXPECT_EQ(older.ledger->since, at("2026-03-03T10:00:00Z"));
  EXPECT_EQ(older.ledger->days.at("2026-03-01"), MilestoneCounts(1, 0, 0));
  EXPECT_EQ(older.ledger->days.at("2026-03-03"), MilestoneCounts(1, 0, 0));
  EXPECT_EQ(older.ledger->agents.at("claudeCode"), MilestoneCounts(1, 0, 0));
}

TEST(UnlockEngine, ActivityTheCountersRefuseIsADuplicateAndEarnsNothing) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  const VessamireState before = state;
  // A sub-agent update moves no counter here, so apply gives it the same reason as a repeat. A
  // caller can't tell the two apart by the reason alone.
  const AgentActivity update{"codex:s1:u", "codex:s1", at("2026-03-01T10:00:00Z"),
                             events::SubAgentUpdated{SubAgentUpdate{"sub", std::nullopt, SubAgentPhase::working}}};
  EXPECT_EQ(engine.apply(update, state, nullptr, later), (UnlockEngine::Result{Reason::duplicate, {}, {}, {}}));
  EXPECT_EQ(state, before);
}

// collector is listed first but needs two achievements. welcome gives one at the start; the push
// earns first-push, the second, and that makes collector hold within the same call. The engine
// therefore has to look again after an award, and the results follow the order of earning, not of
// the catalogue.
TEST(UnlockEngine, SeveralAchievementsInOneCallInEarningOrder) {
  const UnlockEngine engine = engineWith({
      achievement("collector", Condition::atLeast(2, Metric::achievements), {"plant"}),
      achievement("welcome", Condition::always(), {"mat"}),
      achievement("first-push", Condition::atLeast(1, Metric::pushes), {"bed", "mat"}),
  });
  VessamireState state = engine.starterState(at("2026-03-01T09:00:00Z"));
  ASSERT_EQ(state.unlockedPieceIDs(), std::vector<std::string>{"mat"});
  const auto result = engine.apply(push("p", at("2026-03-01T10:00:00Z")), state, nullptr, later);
  ASSERT_EQ(result.earned.size(), 2u);
  EXPECT_EQ(result.earned[0].id, "first-push");
  EXPECT_EQ(result.earned[1].id, "collector");
  ASSERT_EQ(result.moments.size(), 2u);
  // The mat was already in the room: the moment names only the bed.
  EXPECT_EQ(result.moments[0].pieceIDs, std::vector<std::string>{"bed"});
  EXPECT_EQ(result.moments[1].pieceIDs, std::vector<std::string>{"plant"});
  ASSERT_EQ(result.newlyUnlocked.size(), 2u);
  EXPECT_EQ(result.newlyUnlocked[0].id, "bed");
  EXPECT_EQ(result.newlyUnlocked[1].id, "plant");
  EXPECT_EQ(state.unlockedPieceIDs(), (std::vector<std::string>{"mat", "bed", "plant"}));
  EXPECT_EQ(state.earned("collector")->earnedAt, at("2026-03-01T10:00:00Z"));
}

TEST(UnlockEngine, AchievementWhosePiecesStandAlreadyHasAMomentWithoutPieces) {
  const UnlockEngine engine = engineWith({achievement("first-push", Condition::atLeast(1, Metric::pushes), {"bed"})});
  VessamireState state = engine.starterState(at("2026-03-01T09:00:00Z"));
  // Places the bed before it is earned. The award still makes a moment but must not add a second
  // bed, so the list stays at one piece.
  state.pieces.push_back({"bed", PieceCatalogue::standard().piece("bed")->placement, false});
  const auto result = engine.apply(push("p", at("2026-03-01T10:00:00Z")), state, nullptr, later);
  ASSERT_EQ(result.moments.size(), 1u);
  EXPECT_TRUE(result.moments[0].pieceIDs.empty());
  EXPECT_TRUE(result.newlyUnlocked.empty());
  EXPECT_EQ(state.pieces.size(), 1u);
}

// The detail gets a suffix when the condition measures pushes, research runs or sessions, which
// one activity can account for. Active days, streaks and the number of projects keep the plain
// text. The project is the last part of the working directory, /home/me/my-site giving my-site.
TEST(UnlockEngine, DetailsNameTheProjectAndTheAgentOfCountedMeasuresOnly) {
  AgentSession codexInP;
  codexInP.id = "codex:s1";
  codexInP.kind = AgentKind::codex;
  codexInP.workingDirectory = "/work/p";
  // Copied with the id left as codex:s1, so the case that expects Claude Code shows that the agent
  // is read from the session's kind and not from the id.
  AgentSession claudeInSite = codexInP;
  claudeInSite.kind = AgentKind::claudeCode;
  claudeInSite.workingDirectory = "/home/me/my-site";
  AgentSession codexNowhere = codexInP;
  codexNowhere.workingDirectory = std::nullopt;

  struct Case {
    Achievement::Condition condition;
    AgentActivity activity;
    const AgentSession* session;
    std::string detail;
  };
  const Time t = at("2026-03-01T10:00:00Z");
  const std::vector<Case> cases = {
      {Condition::atLeast(1, Metric::researchRuns), research("r", t), &codexInP, "Detail x, in p from Codex"},
      {Condition::atLeast(1, Metric::pushes), push("p", t), &claudeInSite, "Detail x, to my-site from Claude Code"},
      {Condition::atLeast(1, Metric::pushes), push("p", t), &codexNowhere, "Detail x, from Codex"},
      // Without a session the agent comes from what the counters recorded:
      // nothing for a session they never saw start.
      {Condition::atLeast(1, Metric::pushes), push("p", t), nullptr, "Detail x"},
      {Condition::all({Condition::atLeast(1, Metric::sessions), Condition::atLeast(1, Metric::pushes)}),
       AgentActivity{"codex:s1:start", "codex:s1", t, events::SessionStarted{AgentKind::codex, "/x/shop", std::nullopt}},
       nullptr, "Detail x, in shop from Codex"},
      {Condition::atLeast(1, Metric::activeDays), push("p", t), &codexInP, "Detail x"},
      {Condition::atLeast(1, Metric::streak), push("p", t), &codexInP, "Detail x"},
      {Condition::atLeast(1, Metric::projects), push("p", t), &codexInP, "Detail x"},
      {Condition::always(), push("p", t), &codexInP, "Detail x"},
  };
  for (const Case& c : cases) {
    // Counters under which every condition holds once the activity is in
    // (the sessions part only once the session started).
    const UnlockEngine engine = engineWith({achievement("x", c.condition)});
    VessamireState state;
    state.installedAt = at("2026-03-01T09:00:00Z");
    state.stats.pushes = 1;
    state.stats.activeDays = {20260301};
    state.stats.bestStreak = 1;
    state.stats.projects = {"q"};
    const auto result = engine.apply(c.activity, state, c.session, later);
    ASSERT_EQ(result.moments.size(), 1u) << c.detail;
    EXPECT_EQ(result.moments[0].detail, c.detail);
    EXPECT_EQ(state.earned("x")->detail, c.detail);
  }
}

// Every achievement whose condition holds (a first also on the history) is
// earned: what an award must leave behind, however it gets there.
void expectNothingHoldsUnearned(const UnlockEngine& engine, const VessamireState& state, const std::string& step) {
  // The number of achievements is handed to holds beside the counters. The check runs one way: an
  // achievement that holds must be earned, but one that is earned and no longer holds is not
  // complained about.
  const auto earned = static_cast<int64_t>(state.achievements.size());
  for (const Achievement& achievement : engine.achievements().achievements) {
    const bool holds = achievement.condition.holds(state.stats, earned) ||
                       (achievement.isFirst && achievement.condition.holds(state.history, earned));
    EXPECT_TRUE(!holds || state.hasEarned(achievement.id)) << achievement.id << " after " << step;
  }
}

TEST(UnlockEngine, AfterEachActivityEveryAchievementThatHoldsIsEarned) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-06T09:00:00Z"));
  std::vector<AgentActivity> activities;
  // Four agents in five projects over nine days, nights and a weekend
  // among them, with history from before the installation.
  const std::vector<std::pair<AgentKind, std::string>> agents = {{AgentKind::codex, "codex:"},
                                                                 {AgentKind::claudeCode, "claude-code:"},
                                                                 {AgentKind::openCode, "opencode:"},
                                                                 {AgentKind::pi, "pi:"}};
  // Each round takes four half hours and then skips 17 more hours, so rounds start 19 hours apart:
  // 22:30, 17:30, 12:30, 07:30, 02:30 and so on. The installation on 6 March at 09:00 falls
  // between the sixth round and the seventh, which puts six rounds into history and three into
  // stats.
  Time time = at("2026-03-01T22:30:00Z");
  for (int day = 0; day < 9; ++day, time += 86400 - 7 * 3600) {
    for (int index = 0; index < 4; ++index) {
      const auto& [kind, prefix] = agents[(day + index) % agents.size()];
      const std::string session = prefix + std::to_string(day) + "-" + std::to_string(index);
      const std::string project = "/work/p" + std::to_string((day * 3 + index) % 5);
      activities.push_back({session + ":start", session, time, events::SessionStarted{kind, project, std::nullopt}});
      activities.push_back({session + ":prompt", session, time + 1, events::PromptSubmitted{"go"}});
      // At most 14 tools a minute apart end by second 782, before the push at 900, and sessions
      // start 1800 seconds apart. The list is therefore already in time order.
      for (int tool = 0; tool < 6 + day; ++tool) {
        activities.push_back({session + ":tool" + std::to_string(tool), session, time + 2 + tool * 60,
                              events::ToolUsed{"Bash", "make"}});
      }
      if ((day + index) % 3 == 0) activities.push_back(push(session, time + 900, session));
      if ((day + index) % 4 == 1) activities.push_back(research(session, time + 901, session));
      activities.push_back({session + ":done", session, time + 1000, events::TurnCompleted{}});
      time += 1800;
    }
  }
  // Checked after each activity and not just at the end, where an award given too late would look
  // the same as one given in time.
  for (const AgentActivity& activity : activities) {
    (void)engine.apply(activity, state, nullptr, later);
    expectNothingHoldsUnearned(engine, state, activity.id);
  }
  // Keeps the test from passing because nothing was earned: the check in the loop also holds for a
  // state in which no condition does.
  EXPECT_GT(state.achievements.size(), 10u);
}

TEST(UnlockEngine, AnEarnedAchievementLostElsewhereOrAnotherCatalogueIsLookedAtWhole) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  (void)engine.apply(push("p1", at("2026-03-01T10:00:00Z")), state, nullptr, later);
  ASSERT_TRUE(state.hasEarned("ship-it"));
  // Dropped from the state by something other than the engine: the next
  // activity, which moves no measure of it, earns it again.
  std::erase_if(state.achievements, [](const EarnedAchievement& earned) { return earned.id == "ship-it"; });
  const auto again = engine.apply(research("r1", at("2026-03-01T11:00:00Z")), state, nullptr, later);
  EXPECT_TRUE(state.hasEarned("ship-it"));
  EXPECT_TRUE(std::any_of(again.earned.begin(), again.earned.end(),
                          [](const Achievement& earned) { return earned.id == "ship-it"; }));

  // An engine of another catalogue looks at everything of it at once,
  // its `always` too.
  const UnlockEngine other = engineWith({achievement("x", Condition::always()),
                                         achievement("y", Condition::atLeast(1, Metric::pushes))});
  // Neither award comes from this research run: x holds by itself, and y through the push the
  // first engine counted into the same state.
  const auto result = other.apply(research("r2", at("2026-03-01T12:00:00Z")), state, nullptr, later);
  ASSERT_EQ(result.earned.size(), 2u);
  EXPECT_EQ(result.earned[0].id, "x");
  EXPECT_EQ(result.earned[1].id, "y");
}

// grant takes no activity, so the detail stays as the catalogue has it, with no project or agent.
// It awards on request although no counter has moved.
TEST(UnlockEngine, GrantEarnsOnceWithThePlainDetail) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  const auto moment = engine.grant("second-opinion", state, at("2026-03-01T12:00:00Z"));
  ASSERT_TRUE(moment);
  EXPECT_EQ(*moment, (AchievementMoment{"second-opinion", "Second Opinion", "A second agent joins you",
                                        AchievementSize::big, {"record-player"}, at("2026-03-01T12:00:00Z"), false}));
  EXPECT_EQ(*state.earned("second-opinion"),
            (EarnedAchievement{"second-opinion", at("2026-03-01T12:00:00Z"), "A second agent joins you", false}));
  EXPECT_TRUE(state.isUnlocked("record-player"));

  const VessamireState before = state;
  // An id already earned and one unknown both give no moment and leave the state as it was, so the
  // first earnedAt survives a later grant.
  EXPECT_FALSE(engine.grant("second-opinion", state, at("2026-03-02T12:00:00Z")));
  EXPECT_FALSE(engine.grant("no-such-thing", state, at("2026-03-02T12:00:00Z")));
  EXPECT_EQ(state, before);
}

TEST(UnlockEngine, LockedPiecesAreTheCataloguePiecesNotStanding) {
  const UnlockEngine engine = standardEngine();
  VessamireState state;
  EXPECT_EQ(engine.lockedPieces(state).size(), PieceCatalogue::standard().pieces.size());
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  // A piece outside the catalogue can't make up for a missing one: pieces are matched by id, not
  // counted.
  state.pieces.push_back({"unknown-thing", {}, false});
  EXPECT_TRUE(engine.lockedPieces(state).empty());
  state.pieces.erase(state.pieces.begin());
  const auto locked = engine.lockedPieces(state);
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_EQ(locked[0].id, PieceCatalogue::standard().pieces.front().id);
}

// One clock far ahead must not poison the counters: the activity is refused
// before anything remembers it.
TEST(UnlockEngine, ActivityDatedMoreThanADayAheadIsRefusedAsFuture) {
  const UnlockEngine engine = standardEngine(2);
  const Time now = at("2026-03-01T12:00:00Z");
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  const VessamireState before = state;
  // edge is half a second past the bound of 86400 seconds. The prompt is no milestone, so the
  // refusal is not limited to activities that would be remembered by id.
  for (const AgentActivity& ahead :
       {push("far", at("2030-01-01T00:00:00Z")), push("edge", now + 86400.5),
        AgentActivity{"codex:s1:p", "codex:s1", now + 86401, events::PromptSubmitted{"go"}}}) {
    EXPECT_EQ(engine.apply(ahead, state, nullptr, now), (UnlockEngine::Result{Reason::future, {}, {}, {}}));
  }
  EXPECT_EQ(state, before);
  // A day ahead is still taken: clocks of agents on other machines drift.
  EXPECT_TRUE(engine.apply(push("soon", now + 86400), state, nullptr, now).isCounted());
  // Pushes of today go on counting, as they would not once a far date had
  // been remembered and forgotten.
  EXPECT_TRUE(engine.apply(push("a", now + 60), state, nullptr, now).isCounted());
  // Memory holds two, so this push makes three: a is the earliest and is forgotten, which moves
  // the horizon to now plus 60. soon stays, being the latest, and c at now plus 180 is still
  // accepted.
  EXPECT_TRUE(engine.apply(push("b", now + 120), state, nullptr, now).isCounted());
  EXPECT_TRUE(engine.apply(push("c", now + 180), state, nullptr, now).isCounted());
  EXPECT_EQ(state.stats.pushes, 4);
}

TEST(UnlockEngine, MilestoneWithoutAFiniteDateIsNeitherRememberedNorFiled) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = installedAt(at("2026-03-01T09:00:00Z"));
  const VessamireState before = state;
  // NaN compares false with everything, so a test for dates past the bound doesn't catch it, and
  // minus infinity lies before any bound. Both end as duplicate, while plus infinity is past now
  // plus a day and counts as future.
  for (const Time odd : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(engine.apply(push("odd", odd), state, nullptr, later).ignored, Reason::duplicate);
  }
  EXPECT_EQ(engine.apply(push("inf", std::numeric_limits<double>::infinity()), state, nullptr, later).ignored,
            Reason::future);
  EXPECT_EQ(state, before);
}

}  // namespace unlockEngineTests
}  // namespace
}  // namespace vessamire
