/*
 * Tests the path from raw counters to the wording shown for an achievement. A metric turns
 * `Stats`, plus a separately passed count of earned achievements, into one integer; a condition
 * compares that integer with a target; a progress value carries metric, current and target and
 * puts them into words. The cases climb that chain and end with the JSON forms of an earned
 * achievement and of a size. Each test builds its own values, so no state is shared and their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Achievements/Achievement.h"
#include "Foundation/JsonCoding.h"
#include "Stats/Stats.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace achievementTests {

using Metric = Achievement::Metric;
using Flag = Achievement::Flag;
using Condition = Achievement::Condition;
using Progress = Achievement::Progress;

// Only a count of exactly 1 takes the singular, so 0 and -2 read as plurals. The plural cannot be
// made by adding an "s" at the end: in "3 projects in a day" it falls inside the phrase, and "4
// day streak" does not change at all.
TEST(AchievementMetric, DescribesCountsWithTheirNouns) {
  struct Case {
    Metric metric;
    int64_t count;
    const char* text;
  };
  const Case cases[] = {
      {Metric::pushes, 1, "1 push"},
      {Metric::pushes, 0, "0 pushes"},
      {Metric::pushes, -2, "-2 pushes"},
      {Metric::pullRequests, 1, "1 pull request"},
      {Metric::researchRuns, 3, "3 research runs"},
      {Metric::sessions, 1, "1 session"},
      {Metric::toolCalls, 25, "25 tool calls"},
      {Metric::agentKinds, 2, "2 agents"},
      {Metric::projects, 1, "1 project"},
      {Metric::projectsInADay, 1, "1 project in a day"},
      {Metric::projectsInADay, 3, "3 projects in a day"},
      {Metric::activeDays, 5, "5 active days"},
      {Metric::streak, 1, "1 day streak"},
      {Metric::streak, 4, "4 day streak"},
      {Metric::sessionsAtOnce, 1, "1 session at once"},
      {Metric::sessionsAtOnce, 2, "2 sessions at once"},
      {Metric::stretchMinutes, 1, "1 minute of focus"},
      {Metric::stretchMinutes, 60, "60 minutes of focus"},
      {Metric::achievements, 12, "12 achievements"},
  };
  for (const Case& c : cases) EXPECT_EQ(achievementMetric::describe(c.metric, c.count), c.text);
}

// Lookup by raw value is exact and case-sensitive: "Pushes" does not find `pushes`, and an unknown
// name gives nothing instead of a default. The count of 13 matches the metrics named in the table
// above, so a new metric needs both a new number here and its own wording there.
TEST(AchievementMetric, RawValuesAreCaseNamesAndOthersReadAsNothing) {
  EXPECT_EQ(allCases<Metric>().size(), 13u);
  EXPECT_EQ(enumFromRaw<Metric>("stretchMinutes"), Metric::stretchMinutes);
  EXPECT_EQ(enumFromRaw<Metric>("Pushes"), std::nullopt);
  EXPECT_EQ(rawValue(Flag::earlyMorning), "earlyMorning");
  EXPECT_EQ(enumFromRaw<Flag>("weekends"), std::nullopt);
}

// Counters kept as sets are measured by their size, the others are read as they are. The earned
// count comes in as the last argument and matters only to `Metric::achievements`.
TEST(AchievementMetric, ValuesComeFromTheCountersAndTheEarnedCount) {
  Stats stats;
  stats.pushes = 4;
  stats.agentKinds = {AgentKind::codex, AgentKind::pi};
  stats.projects = {"a", "b", "c"};
  stats.activeDays = {20240301};
  stats.bestStreak = 7;
  stats.peakWorkingSessions = 3;
  stats.mostProjectsInADay = 2;
  // 3599.9 / 60 is 59.998, and the expected value is 59: a begun minute is cut off, not rounded
  // up.
  stats.longestStretch = 3599.9;
  EXPECT_EQ(achievementMetric::value(Metric::pushes, stats, 0), 4);
  EXPECT_EQ(achievementMetric::value(Metric::agentKinds, stats, 0), 2);
  EXPECT_EQ(achievementMetric::value(Metric::projects, stats, 0), 3);
  EXPECT_EQ(achievementMetric::value(Metric::activeDays, stats, 0), 1);
  EXPECT_EQ(achievementMetric::value(Metric::streak, stats, 0), 7);
  EXPECT_EQ(achievementMetric::value(Metric::sessionsAtOnce, stats, 0), 3);
  EXPECT_EQ(achievementMetric::value(Metric::projectsInADay, stats, 0), 2);
  EXPECT_EQ(achievementMetric::value(Metric::stretchMinutes, stats, 0), 59);
  EXPECT_EQ(achievementMetric::value(Metric::achievements, stats, 6), 6);
}

// Minutes are cut toward zero, so -90 seconds, or -1.5 minutes, gives -1 and not -2. Converting a
// NaN, an infinity or a double outside the range of int64_t to an integer is undefined in C++, so
// such values have to be caught before the conversion and read as 0. The limit applies to the
// minutes, after the division by 60.
TEST(AchievementMetric, StretchesBeyondAnyMinuteCountCountNone) {
  struct Case {
    double seconds;
    int64_t minutes;
  };
  const Case cases[] = {
      {-90, -1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e300, 0},
      {-1e300, 0},
      {5.4e20, 9000000000000000000},  // 9e18 minutes still fit
      {5.6e20, 0},                    // 9.33e18 minutes do not
  };
  for (const Case& c : cases) {
    Stats stats;
    stats.longestStretch = c.seconds;
    EXPECT_EQ(achievementMetric::value(Metric::stretchMinutes, stats, 0), c.minutes) << c.seconds;
  }
}

// The target itself counts as reached: 2 pushes fail against 3, while 3 pushes hold.
TEST(AchievementCondition, AtLeastHoldsFromItsTargetOn) {
  Stats stats;
  stats.pushes = 2;
  const Condition three = Condition::atLeast(3, Metric::pushes);
  EXPECT_FALSE(three.holds(stats, 0));
  stats.pushes = 3;
  EXPECT_TRUE(three.holds(stats, 0));
  // With 5 pushes against a target of 3, progress reports 3 of 3: the current value is capped at
  // the target, so the display does not run past it.
  stats.pushes = 5;
  const auto progress = three.progress(stats, 0);
  EXPECT_EQ(progress, (Progress{Metric::pushes, 3, 3}));
  EXPECT_EQ(progress->remaining(), "0 more pushes");

  // The comparison uses whole minutes, so 3599.9 seconds count as 59 and miss the target of 60 by
  // a tenth of a second.
  const Condition hour = Condition::atLeast(60, Metric::stretchMinutes);
  stats.longestStretch = 3599.9;
  EXPECT_FALSE(hour.holds(stats, 0));
  stats.longestStretch = 3600;
  EXPECT_TRUE(hour.holds(stats, 0));

  // The counters are all at their defaults here; only the earned count passed to `holds` decides.
  EXPECT_TRUE(Condition::atLeast(12, Metric::achievements).holds(Stats{}, 12));
  EXPECT_FALSE(Condition::atLeast(12, Metric::achievements).holds(Stats{}, 11));
}

// A combined condition shows one part at a time: among the parts not yet met, the one with the
// smallest fraction. With 6 earned, 6/12 = 0.5 is behind 2/3, so the achievements are shown. With
// 12 earned that part is met and drops out, which leaves the active days at 2 of 3.
TEST(AchievementCondition, AllReportsItsLeastAdvancedUnmetPart) {
  const Condition sanctum =
      Condition::all({Condition::atLeast(12, Metric::achievements), Condition::atLeast(3, Metric::activeDays)});
  Stats stats;
  stats.activeDays = {20240301, 20240302};
  EXPECT_EQ(sanctum.progress(stats, 6), (Progress{Metric::achievements, 6, 12}));
  EXPECT_FALSE(sanctum.holds(stats, 6));
  EXPECT_EQ(sanctum.progress(stats, 12), (Progress{Metric::activeDays, 2, 3}));
  stats.activeDays.insert(20240303);
  // Once no part is unmet there is nothing left to report, so progress is empty instead of a full
  // bar.
  EXPECT_EQ(sanctum.progress(stats, 12), std::nullopt);
  EXPECT_TRUE(sanctum.holds(stats, 12));
  // `metric` takes no counters, so it names the first part's metric whether or not that part is
  // already met.
  EXPECT_EQ(sanctum.metric(), Metric::achievements);

  // Equal fractions: the earlier part.
  const Condition even =
      Condition::all({Condition::atLeast(4, Metric::pushes), Condition::atLeast(2, Metric::sessions)});
  // 2/4 and 1/2 are both 0.5. Keeping the earlier part needs a strict "less than" when the
  // fractions are compared; with "less or equal" the sessions would be shown.
  Stats half;
  half.pushes = 2;
  half.sessions = 1;
  EXPECT_EQ(even.progress(half, 0), (Progress{Metric::pushes, 2, 4}));
}

// An empty `all` holds, since no part of it can fail, and it has neither progress nor metric.
// Flags are yes or no, so they offer no count that could be shown as progress.
TEST(AchievementCondition, EmptyAllFlagsAndAlwaysHaveNoProgress) {
  const Condition empty = Condition::all({});
  EXPECT_TRUE(empty.holds(Stats{}, 0));
  EXPECT_EQ(empty.progress(Stats{}, 0), std::nullopt);
  EXPECT_EQ(empty.metric(), std::nullopt);

  const Condition weekend = Condition::flag(Flag::weekend);
  Stats stats;
  EXPECT_FALSE(weekend.holds(stats, 0));
  stats.workedOnWeekend = true;
  EXPECT_TRUE(weekend.holds(stats, 0));
  EXPECT_FALSE(Condition::flag(Flag::lateNight).holds(stats, 0));
  EXPECT_EQ(weekend.progress(stats, 0), std::nullopt);
  EXPECT_EQ(weekend.metric(), std::nullopt);
  EXPECT_TRUE(Condition::always().holds(Stats{}, 0));
  EXPECT_EQ(Condition::always().progress(Stats{}, 0), std::nullopt);

  // The search for a metric passes over flag and `always` parts and goes down into nested groups,
  // so the tool calls two levels deep are found.
  const Condition nested = Condition::all({Condition::flag(Flag::weekend),
                                           Condition::all({Condition::always(), Condition::atLeast(1, Metric::toolCalls)})});
  EXPECT_EQ(nested.metric(), Metric::toolCalls);
  EXPECT_NE(nested, Condition::all({Condition::flag(Flag::weekend)}));
}

// The noun follows a different number in each text. The description agrees with the target, as in
// "0 of 1 push"; the remainder agrees with the difference, so 10 - 9 gives "1 more push". A target
// below the current value leaves 0, not a negative remainder.
TEST(AchievementProgress, DescribesWhatIsDoneAndWhatRemains) {
  struct Case {
    Progress progress;
    const char* description;
    const char* remaining;
  };
  const Case cases[] = {
      {{Metric::pushes, 3, 10}, "3 of 10 pushes", "7 more pushes"},
      {{Metric::pushes, 9, 10}, "9 of 10 pushes", "1 more push"},
      {{Metric::pushes, 0, 1}, "0 of 1 push", "1 more push"},
      {{Metric::pullRequests, 5, 5}, "5 of 5 pull requests", "0 more pull requests"},
      {{Metric::stretchMinutes, 58, 60}, "58 of 60 minutes of focus", "2 more minutes of focus"},
      {{Metric::streak, 2, 3}, "2 of 3 day streak", "1 more day streak"},
      {{Metric::streak, 2, 7}, "2 of 7 day streak", "5 more day streak"},
      {{Metric::projectsInADay, 0, 3}, "0 of 3 projects in a day", "3 more projects in a day"},
      // Counters from a file: the difference saturates instead of overflowing.
      {{Metric::pushes, std::numeric_limits<int64_t>::min(), 10}, "-9223372036854775808 of 10 pushes",
       "9223372036854775807 more pushes"},
      {{Metric::pushes, 5, std::numeric_limits<int64_t>::min()}, "5 of -9223372036854775808 pushes",
       "0 more pushes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.progress.description(), c.description);
    EXPECT_EQ(c.progress.remaining(), c.remaining);
  }
}

// A target of 0 or less is replaced by 1 as the divisor: 0/0 would be NaN and now gives 0, and 3
// over -4 gives 3/1 = 3. The fraction itself is not capped at 1.
TEST(AchievementProgress, FractionDividesByAtLeastOne) {
  EXPECT_EQ((Progress{Metric::pushes, 0, 0}.fraction()), 0.0);
  EXPECT_EQ((Progress{Metric::pushes, 3, -4}.fraction()), 3.0);
  EXPECT_DOUBLE_EQ((Progress{Metric::activeDays, 2, 3}.fraction()), 2.0 / 3.0);
}

// Pins the stored form down to the exact text. Keys are written in alphabetical order, which
// differs from the order of the fields in the initializer.
TEST(EarnedAchievementJson, RoundTripsAndRequiresEveryKey) {
  const EarnedAchievement earned{"ship-it", 731325600.5, "Your first push", true};
  const Json written = json::encode(earned);
  EXPECT_EQ(json::write(written),
            R"({"detail":"Your first push","earnedAt":731325600.5,"id":"ship-it","whileYouWereAway":true})");
  const auto read = json::decode<EarnedAchievement>(written);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, earned);

  // Takes out one key at a time: no field has a default, so an entry lacking just one of them is
  // refused as a whole.
  for (const char* key : {"id", "earnedAt", "detail", "whileYouWereAway"}) {
    Json missing = written;
    missing.erase(key);
    EXPECT_FALSE(json::decode<EarnedAchievement>(missing)) << key;
  }
  // The number 1 is not taken for `true`, and an array is refused where an object is needed.
  Json wrong = written;
  wrong["whileYouWereAway"] = 1;
  EXPECT_FALSE(json::decode<EarnedAchievement>(wrong));
  EXPECT_FALSE(json::decode<EarnedAchievement>(Json::array()));
}

// A size is stored as its number, so giving the enumerators other values would change what already
// saved data means. Reading refuses numbers outside 0 to 3, fractions and text, and also `true`,
// which must not slip through as 1.
TEST(AchievementSizeJson, IsTheNumberZeroToThree) {
  EXPECT_EQ(json::encode(AchievementSize::legendary), Json(3));
  EXPECT_EQ(json::decode<AchievementSize>(Json(1)).value(), AchievementSize::medium);
  for (const Json& odd : {Json(4), Json(-1), Json(1.5), Json("big"), Json(true)}) {
    EXPECT_FALSE(json::decode<AchievementSize>(odd)) << odd.dump();
  }
  EXPECT_LT(AchievementSize::small, AchievementSize::medium);
}

}  // namespace achievementTests
}  // namespace
}  // namespace vessamire
