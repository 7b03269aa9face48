/*
 * Checks how VessamireStats turns a saved state, an UnlockEngine, an instant and a calendar into
 * the figures of a statistics page. Each test but the first builds a state by hand, passes it in
 * with a fixed instant and compares the public fields of the result. withDays and engineWith
 * supply state and engine, while piece and giving build a small catalogue for the upcoming pieces.
 * Instants are written in UTC but days are judged in New York, so the two dates can differ.
 */
#include <gtest/gtest.h>

#include "Achievements/AchievementCatalogue.h"
#include "Achievements/MilestoneLedger.h"
#include "Foundation/Calendar.h"
#include "Stats/VessamireStats.h"
#include "StatsTestSupport.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/UnlockEngine.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace vessamireStatsTests {

using statstest::at;
using statstest::calendar;
using Condition = Achievement::Condition;
using Metric = Achievement::Metric;

const Calendar newYork = calendar("America/New_York");

UnlockEngine engineWith(const Calendar& cal, std::vector<Achievement> achievements = AchievementCatalogue::standard().achievements,
                        PieceCatalogue pieces = PieceCatalogue::standard()) {
  return UnlockEngine(std::move(pieces), AchievementCatalogue{std::move(achievements)}, cal);
}

// A state whose ledger has the given pushes on the given day keys.
VessamireState withDays(std::vector<std::pair<std::string, int64_t>> days) {
  // stats keeps its defaults here, so lifetime totals do not follow the days given; a test that
  // compares the two sets stats itself.
  VessamireState state;
  MilestoneLedger ledger;
  for (const auto& [key, pushes] : days) ledger.days[key] = MilestoneCounts(pushes, 0, 0);
  // Set even for an empty list: an empty ledger is a different case from a state with no ledger at
  // all.
  state.ledger = ledger;
  return state;
}

TEST(VessamireStats, MilestoneNounsAndEarnedDescription) {
  struct Case {
    Milestone milestone;
    std::string_view one, other;
  };
  for (const Case& c : {Case{Milestone::codePushed, "push", "pushes"},
                        Case{Milestone::pullRequestOpened, "pull request", "pull requests"},
                        Case{Milestone::researchPerformed, "research session", "research sessions"}}) {
    EXPECT_EQ(milestone::noun(c.milestone, 1), c.one);
    // Only exactly 1 takes the singular; zero, a negative count and 11, which ends in the digit 1,
    // take the plural.
    for (const int64_t n : {0, 2, -1, 11}) EXPECT_EQ(milestone::noun(c.milestone, n), c.other);
  }
  EXPECT_EQ(earnedDescription(MilestoneCounts::zero), "");
  EXPECT_EQ(earnedDescription(MilestoneCounts(2, 1, 0)), "2 pushes, 1 pull request");
  EXPECT_EQ(earnedDescription(MilestoneCounts(3, 0, 1)), "3 pushes, 1 research session");
}

TEST(VessamireStats, DayStripEndsTodayWhateverTheCount) {
  const Time now = at("2026-03-07T15:00:00Z");
  // 28 days ending on 7 March reach back 21 days into February, to the 8th. The entry on 7
  // February lies one day outside and would appear as a first day with 5 pushes if the strip were
  // one too long.
  const VessamireState state = withDays({{"2026-03-07", 2}, {"2026-02-08", 1}, {"2026-02-07", 5}});
  const VessamireStats page(state, engineWith(newYork), now, newYork, 28);
  ASSERT_EQ(page.days.size(), 28u);
  EXPECT_EQ(page.days.front().id(), "2026-02-08");
  EXPECT_EQ(page.days.front().counts, MilestoneCounts(1, 0, 0));
  EXPECT_EQ(page.days.back().id(), "2026-03-07");
  EXPECT_TRUE(page.days.back().isToday);
  EXPECT_EQ(std::count_if(page.days.begin(), page.days.end(), [](const auto& d) { return d.isToday; }), 1);
  EXPECT_EQ(page.today, MilestoneCounts(2, 0, 0));
  // A count below 1 still yields one day, today.
  for (const int64_t count : {0, -5, 1}) {
    const VessamireStats one(state, engineWith(newYork), now, newYork, count);
    ASSERT_EQ(one.days.size(), 1u) << count;
    EXPECT_EQ(one.days[0], (VessamireStats::Day{LocalDay(2026, 3, 7), MilestoneCounts(2, 0, 0), true}));
  }
}

TEST(VessamireStats, TodayIsTheUsersLocalDay) {
  // 02:00 UTC on 8 March is still the 7th in New York.
  const VessamireState state = withDays({{"2026-03-07", 1}});
  const VessamireStats page(state, engineWith(newYork), at("2026-03-08T02:00:00Z"), newYork);
  EXPECT_EQ(page.today, MilestoneCounts(1, 0, 0));
  EXPECT_TRUE(page.streakIncludesToday);
}

TEST(VessamireStats, CurrentStreak) {
  struct Case {
    std::vector<std::pair<std::string, int64_t>> days;
    bool includesToday;
    int64_t current;
  };
  // The run may end today or yesterday: 6 and 5 March give 2 while the 7th has no push yet, but a
  // last entry on the 4th gives 0. In the fourth case the missing 5th stops the count at 2
  // although the 4th has a push.
  const std::vector<Case> cases = {
      {{{"2026-03-06", 1}, {"2026-03-05", 1}}, false, 2},
      {{{"2026-03-07", 1}}, true, 1},
      {{{"2026-03-04", 1}}, false, 0},
      {{{"2026-03-07", 1}, {"2026-03-06", 1}, {"2026-03-04", 1}}, true, 2},
      // A zero entry is no milestone day; a key that is no day is left out.
      {{{"2026-03-07", 0}, {"2026-03-06", 1}, {"not-a-day", 3}}, false, 1},
  };
  for (const Case& c : cases) {
    const VessamireStats page(withDays(c.days), engineWith(newYork), at("2026-03-07T15:00:00Z"), newYork);
    EXPECT_EQ(page.streakIncludesToday, c.includesToday);
    EXPECT_EQ(page.currentStreak, c.current);
  }
}

TEST(VessamireStats, StreaksAcrossTheYearsEndAndADaylightSavingChange) {
  // New York springs forward on 8 March 2026: that local day has 23 hours.
  const VessamireState spring = withDays({{"2026-03-07", 1}, {"2026-03-08", 1}, {"2026-03-09", 1}});
  // The streak has to step by calendar days: going back 24 hours from midnight on 9 March lands at
  // 23:00 on the 7th, which would skip the 8th and break the run.
  const VessamireStats page(spring, engineWith(newYork), at("2026-03-09T16:00:00Z"), newYork);
  EXPECT_EQ(page.currentStreak, 3);
  EXPECT_EQ(page.longestStreak, 3);

  const VessamireState newYear = withDays({{"2025-12-30", 1}, {"2025-12-31", 1}, {"2026-01-01", 1}, {"2026-01-02", 1}});
  const VessamireStats turn(newYear, engineWith(newYork), at("2026-01-02T16:00:00Z"), newYork);
  EXPECT_EQ(turn.currentStreak, 4);
  EXPECT_EQ(turn.longestStreak, 4);
  EXPECT_EQ(turn.firstDay, LocalDay(2025, 12, 30));

  // Runs of three and two days, with now in June: the longest streak counts although it ended long
  // ago and a shorter run followed.
  const VessamireState gaps =
      withDays({{"2026-05-01", 1}, {"2026-05-02", 1}, {"2026-05-03", 1}, {"2026-05-05", 1}, {"2026-05-06", 1}});
  EXPECT_EQ(VessamireStats(gaps, engineWith(newYork), at("2026-06-01T16:00:00Z"), newYork).longestStreak, 3);
  EXPECT_EQ(VessamireStats(withDays({}), engineWith(newYork), at("2026-06-01T16:00:00Z"), newYork).longestStreak, 0);
  EXPECT_EQ(VessamireStats(withDays({{"2026-05-01", 1}}), engineWith(newYork), at("2026-06-01T16:00:00Z"), newYork)
                .longestStreak,
            1);
}

TEST(VessamireStats, LastSevenDaysAddsTodayAndTheSixBefore) {
  // The window runs from 1 to 7 March, so 1 + 2 = 3. The 100 sits one day before it and the 1000
  // one day after today, so a wrong sum tells which edge slipped.
  const VessamireState state =
      withDays({{"2026-03-07", 1}, {"2026-03-01", 2}, {"2026-02-28", 100}, {"2026-03-08", 1000}});
  const VessamireStats page(state, engineWith(newYork), at("2026-03-07T15:00:00Z"), newYork);
  EXPECT_EQ(page.lastSevenDays, MilestoneCounts(3, 0, 0));
}

TEST(VessamireStats, WithoutALedgerTheCountedMilestonesAreRebuilt) {
  VessamireState state;
  state.stats.pushes = 2;
  state.countedMilestones = {{"codex:a:t1#codePushed", at("2026-03-06T15:00:00Z")},
                             {"codex:a:t2#codePushed", at("2026-03-07T15:00:00Z")}};
  const VessamireStats page(state, engineWith(newYork), at("2026-03-07T16:00:00Z"), newYork);
  EXPECT_EQ(page.currentStreak, 2);
  EXPECT_TRUE(page.streakIncludesToday);
  ASSERT_EQ(page.agents.size(), 1u);
  EXPECT_EQ(page.agents[0], (VessamireStats::AgentShare{AgentKind::codex, MilestoneCounts(2, 0, 0)}));
  EXPECT_FALSE(page.projectsSince);
  // No project is known, so both lifetime pushes count as before projects; both are dated, so 2 -
  // 2 leaves none undated.
  EXPECT_EQ(page.milestonesBeforeProjects, 2);
  EXPECT_EQ(page.undatedMilestones, 0);
}

TEST(VessamireStats, SharesInOrderAndDifferencesHeldAtZero) {
  VessamireState state = withDays({{"2026-03-07", 8}});
  state.stats.pushes = 5;
  state.ledger->since = at("2026-01-01T00:00:00Z");
  // claudeCode and codex tie at 4 with different kinds, so shares are ordered by the sum over
  // kinds. pi has nothing and gets no share; none has the largest count, comes first and carries
  // no agent.
  state.ledger->agents = {{"claudeCode", MilestoneCounts(4, 0, 0)},
                          {"codex", MilestoneCounts(0, 4, 0)},
                          {"none", MilestoneCounts(9, 0, 0)},
                          {"pi", MilestoneCounts::zero}};
  // gamma leads with 3, alpha (1 + 1) and beta tie at 2 and fall in name order, and the entry with
  // 10 comes last despite its count, as the share without a name.
  state.ledger->projects = {{"beta", MilestoneCounts(2, 0, 0)},
                            {"alpha", MilestoneCounts(1, 1, 0)},
                            {"", MilestoneCounts(10, 0, 0)},
                            {"gamma", MilestoneCounts(3, 0, 0)}};
  const VessamireStats page(state, engineWith(newYork), at("2026-03-07T15:00:00Z"), newYork);
  std::vector<std::string> agents, projects;
  for (const auto& share : page.agents) agents.push_back(share.id());
  for (const auto& share : page.projects) projects.push_back(share.id());
  EXPECT_EQ(agents, (std::vector<std::string>{"none", "claudeCode", "codex"}));
  EXPECT_FALSE(page.agents[0].agent);
  EXPECT_EQ(projects, (std::vector<std::string>{"gamma", "alpha", "beta", ""}));
  EXPECT_FALSE(page.projects.back().name);
  // Totals come from the lifetime stats, not from the ledger, whose one day holds 8.
  EXPECT_EQ(page.totals, MilestoneCounts(5, 0, 0));
  EXPECT_EQ(page.undatedMilestones, 0);           // 5 lifetime, 8 in the ledger
  EXPECT_EQ(page.milestonesBeforeProjects, 0);    // 5 lifetime, 17 by project
  EXPECT_EQ(page.projectsSince, at("2026-01-01T00:00:00Z"));

  // With 20 lifetime pushes both differences turn positive: 20 - 8 dated = 12 and 20 - 17 by
  // project = 3.
  state.stats.pushes = 20;
  const VessamireStats more(state, engineWith(newYork), at("2026-03-07T15:00:00Z"), newYork);
  EXPECT_EQ(more.undatedMilestones, 12);
  EXPECT_EQ(more.milestonesBeforeProjects, 3);
}

Piece piece(std::string id, int64_t column) {
  return Piece{id, id, Piece::Category::decor, SpriteOrientation::none(), {column, 1, RoomPlacement::Layer::object, std::nullopt}};
}

Achievement giving(std::string id, std::string pieceID, Condition condition, bool secret = false) {
  Achievement made;
  made.id = id;
  made.title = "Title " + id;
  made.hint = "Hint " + id;
  made.detail = "Detail";
  made.isSecret = secret;
  made.pieceIDs = {std::move(pieceID)};
  made.condition = std::move(condition);
  return made;
}

TEST(VessamireStats, UpcomingPiecesMostAdvancedFirst) {
  const PieceCatalogue pieces{"default",
                              {8, 8},
                              {piece("orphan", 1), piece("steady", 2), piece("secret", 3), piece("flag", 4),
                               piece("also-half", 5), piece("standing", 6)}};
  const UnlockEngine engine = engineWith(
      newYork,
      {giving("a-steady", "steady", Condition::atLeast(10, Metric::pushes)),
       giving("a-secret", "secret", Condition::atLeast(4, Metric::pushes), true),
       giving("a-flag", "flag", Condition::flag(Achievement::Flag::weekend)),
       giving("a-half", "also-half", Condition::atLeast(6, Metric::pushes)),
       giving("a-standing", "standing", Condition::always())},
      pieces);
  VessamireState state;
  // Three pushes give 3/4, 3/6 and 3/10, so the list must run 0.75, 0.5, 0.3, unlike the
  // catalogue. orphan and flag both stand at 0 and keep their catalogue order.
  state.stats.pushes = 3;
  // An owned piece leaves the upcoming list, and an owned id that the catalogue lacks is not
  // counted: 1 unlocked of 6.
  state.pieces.push_back({"standing", pieces.piece("standing")->placement, false});
  state.pieces.push_back({"not-in-catalogue", {}, false});
  const VessamireStats page(state, engine, at("2026-03-07T15:00:00Z"), newYork);
  EXPECT_EQ(page.cataloguePieces, 6);
  EXPECT_EQ(page.unlockedPieces, 1);

  using Upcoming = VessamireStats::Upcoming;
  const auto& found = engine.achievements();
  // The secret achievement is ranked by its real progress while its texts stay hidden. A flag has
  // no count to show, so its hint stands in for what remains.
  const std::vector<Upcoming> expected = {
      {*pieces.piece("secret"), *found.achievement("a-secret"), "???", 0.75, "???"},
      {*pieces.piece("also-half"), *found.achievement("a-half"), "Title a-half, 3 of 6 pushes", 0.5, "3 more pushes"},
      {*pieces.piece("steady"), *found.achievement("a-steady"), "Title a-steady, 3 of 10 pushes", 0.3, "7 more pushes"},
      {*pieces.piece("orphan"), std::nullopt, "Nothing brings it yet", 0, std::nullopt},
      {*pieces.piece("flag"), *found.achievement("a-flag"), "Title a-flag: Hint a-flag", 0, "Hint a-flag"},
  };
  EXPECT_EQ(page.upcoming, expected);
}

}  // namespace vessamireStatsTests
}  // namespace
}  // namespace vessamire
