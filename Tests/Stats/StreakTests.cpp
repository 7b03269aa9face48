#include <gtest/gtest.h>

#include <limits>

#include "Achievements/LocalDay.h"
#include "Stats/Stats.h"
#include "StatsTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace streakTests {

using namespace statstest;

const Calendar utc = Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday());

struct Case {
  const char* name;
  std::set<int64_t> days;
  std::optional<int64_t> through;
  Stats::Streaks streaks;
};

// 4 March 2024 and 1 April 2024 are Mondays.
const Case cases[] = {
    {"empty", {}, std::nullopt, {0, 0}},
    {"a weekend neither counts nor breaks",
     {20240304, 20240305, 20240306, 20240307, 20240308, 20240311}, std::nullopt, {6, 6}},
    {"one missed weekday is excused", {20240304, 20240305, 20240307, 20240308}, std::nullopt, {4, 4}},
    {"a second miss within seven days breaks",
     {20240401, 20240402, 20240404, 20240405, 20240408, 20240410}, std::nullopt, {1, 5}},
    {"a miss seven days after the excused one is excused in turn",
     {20240401, 20240402, 20240404, 20240405, 20240408, 20240409, 20240411}, std::nullopt, {7, 7}},
    {"through a later day", {20240304}, 20240310, {0, 1}},
    {"through an earlier day walks to the first", {20240304, 20240305}, 20240101, {1, 1}},
    {"across months and years", {20231229, 20240101, 20240102}, std::nullopt, {3, 3}},
    {"runs apart", {20240304, 20240305, 20240306, 20240401, 20240402}, std::nullopt, {2, 3}},
    {"no real date is never met", {20240304, 20240230, 20240305}, std::nullopt, {2, 2}},
    {"a first number carried over starts on its date", {20241301, 20250101, 20250102}, std::nullopt, {2, 2}},
    // Years the calendar cannot place at all.
    {"a first day beyond the calendar", {-999999990101, 20240304}, std::nullopt, {0, 0}},
    {"a last day beyond the calendar", {20240304, 999999990101}, std::nullopt, {0, 0}},
    {"a through day beyond the calendar", {20240304}, 999999990101, {0, 0}},
    {"the extremes of the integers",
     {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}, std::nullopt, {0, 0}},
};

TEST(Streaks, TableOfCases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Stats::streaks(c.days, c.through, utc), c.streaks) << c.name;
  }
}

// Days are walked as dates: across New York's changes to and from daylight
// time (10 March and 3 November 2024) the streaks are those of UTC.
TEST(Streaks, DaylightSavingChangesNothing) {
  const Calendar newYork = calendar("America/New_York");
  const std::set<std::set<int64_t>> sets = {
      {20240307, 20240308, 20240311, 20240312},
      {20240308, 20240309, 20240310, 20240311},
      {20241031, 20241101, 20241104, 20241105, 20241107},
      {20241101, 20241102, 20241103, 20241104, 20241106},
      {20240310}, {20241103},
  };
  for (const auto& days : sets) {
    EXPECT_EQ(Stats::streaks(days, std::nullopt, newYork), Stats::streaks(days, std::nullopt, utc)) << *days.begin();
    EXPECT_EQ(Stats::streaks(days, 20241231, newYork), Stats::streaks(days, 20241231, utc)) << *days.begin();
  }
  EXPECT_EQ(Stats::streaks({20240307, 20240308, 20240311, 20240312}, std::nullopt, newYork), (Stats::Streaks{4, 4}));
  EXPECT_EQ(Stats::streaks({20241101, 20241102, 20241103, 20241104, 20241106}, std::nullopt, newYork),
            (Stats::Streaks{5, 5}));
}

// In Israel the weekend is Friday and Saturday: Sunday to Thursday and the
// next Sunday are one run.
TEST(Streaks, TheLocalesWeekend) {
  const Calendar jerusalem = calendar("Asia/Jerusalem", "he_IL");
  const std::set<int64_t> sundayToSunday{20240303, 20240304, 20240305, 20240306, 20240307, 20240310};
  EXPECT_EQ(Stats::streaks(sundayToSunday, std::nullopt, jerusalem), (Stats::Streaks{6, 6}));
  // With Saturday and Sunday off, the missed Friday is excused and the
  // worked Sunday counts: the same six days.
  EXPECT_EQ(Stats::streaks(sundayToSunday, std::nullopt, utc), (Stats::Streaks{6, 6}));
  // Monday to Friday then Monday: Friday counts in Israel, Sunday is a
  // missed working day there and is excused.
  const std::set<int64_t> mondayToMonday{20240304, 20240305, 20240306, 20240307, 20240308, 20240311};
  EXPECT_EQ(Stats::streaks(mondayToMonday, std::nullopt, jerusalem), (Stats::Streaks{6, 6}));
  // Two missed Sundays in a row of weeks: the second is seven days on, excused.
  const std::set<int64_t> twoWeeks{20240304, 20240305, 20240306, 20240307, 20240311, 20240312, 20240313, 20240314,
                                   20240318};
  EXPECT_EQ(Stats::streaks(twoWeeks, std::nullopt, jerusalem), (Stats::Streaks{9, 9}));
  // In a Saturday–Sunday week the Fridays are missed weekdays seven days apart.
  EXPECT_EQ(Stats::streaks(twoWeeks, std::nullopt, utc), (Stats::Streaks{9, 9}));
}

TEST(Streaks, WeekendIsJudgedAtTheLocalNoonOfTheDay) {
  // A weekend that begins on Friday at 14:00: at noon Friday is a working day.
  WeekendRule rule = WeekendRule::saturdayAndSunday();
  rule.days[5] = WeekendRule::Day::onset;
  rule.transitionMilliseconds[5] = 14 * 3600 * 1000;
  const Calendar afternoon(*TimeZone::fixed(-8 * 3600), rule);
  // Friday 8 and Monday 11 missed: two misses within seven days.
  EXPECT_EQ(Stats::streaks({20240304, 20240305, 20240306, 20240307, 20240312}, std::nullopt, afternoon),
            (Stats::Streaks{1, 4}));
  rule.transitionMilliseconds[5] = 11 * 3600 * 1000;
  const Calendar morning(*TimeZone::fixed(-8 * 3600), rule);
  EXPECT_EQ(Stats::streaks({20240304, 20240305, 20240306, 20240307, 20240312}, std::nullopt, morning),
            (Stats::Streaks{5, 5}));
}

// The walk jumps from the end of one run to the next active day, so stray
// days at the ends of the calendar's years (from a file or a bad timestamp)
// cost as little as any other day. Walking every day between them would
// take tens of millions of steps per call.
TEST(Streaks, FarApartDaysAreJumpedOver) {
  const std::set<int64_t> days{10101, 10102, 20240304, 20240305, 20240306, 299991231};
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(Stats::streaks(days, std::nullopt, utc), (Stats::Streaks{1, 3}));
  }
  Stats stats;
  stats.activeDays = {10101, 299991231};
  for (int i = 0; i < 50; ++i) {
    const Time noon = *LocalDay(2024, 1, 1 + i).noonUTC();
    EXPECT_TRUE(stats.apply(prompt("s:" + std::to_string(i), "s", noon), utc));
  }
  EXPECT_EQ(stats.bestStreak, 50);
}

}  // namespace streakTests
}  // namespace
}  // namespace vessamire
