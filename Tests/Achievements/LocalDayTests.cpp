/*
 * Tests a plain calendar day: its text key, steps and counts in whole days, and the way to and
 * from an instant in a time zone. Only the conversions to and from instants take a zone; stepping
 * and counting do without one. A key that is no real date gives nothing, while a day built from
 * numbers may overflow its month and is carried over when it is used. Days the calendar cannot
 * place lead to fixed fallback values, so callers receive a result and not an error.
 */
#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "Achievements/LocalDay.h"
#include "Foundation/TimeZone.h"
#include "TimeFixtures.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace localDayTests {

using testing::at;
using testing::zone;

// The fields must be exactly four, two and two characters wide, so "2024-2-29" fails. A plus sign
// may take one of those places, so "+1" reads as month 1, but a minus sign may not. Out-of-range
// dates are refused and not carried over: 2023 has no 29 February.
TEST(LocalDay, KeysAreReadOnlyWhenTheyNameARealDate) {
  struct Case {
    const char* key;
    std::optional<LocalDay> day;
  };
  for (const Case& c : {
           Case{"2024-02-29", LocalDay{2024, 2, 29}},
           Case{"0012-01-31", LocalDay{12, 1, 31}},
           Case{"2024-+1-05", LocalDay{2024, 1, 5}},
           Case{"2023-02-29", std::nullopt},
           Case{"2024-04-31", std::nullopt},
           Case{"2024-00-10", std::nullopt},
           Case{"2024-13-01", std::nullopt},
           Case{"2024-2-29", std::nullopt},
           Case{"24-02-29", std::nullopt},
           Case{"2024-02-29-01", std::nullopt},
           Case{"2024--02", std::nullopt},
           Case{"2024-02-3x", std::nullopt},
           Case{"2024-02--1", std::nullopt},
           Case{"2024-02-+-", std::nullopt},
           Case{"", std::nullopt},
           Case{"--", std::nullopt},
       }) {
    EXPECT_EQ(LocalDay::fromKey(c.key), c.day) << c.key;
  }
  // Writing does not bring the plus sign back, so two different texts can stand for the same day.
  // Compare days, or freshly written keys, not the texts that were read.
  EXPECT_EQ(LocalDay::fromKey("2024-+1-05")->key(), "2024-01-05");
  for (const char* key : {"2024-02-29", "1999-12-31", "0001-01-01", "9999-12-31"}) {
    ASSERT_TRUE(LocalDay::fromKey(key).has_value()) << key;
    EXPECT_EQ(LocalDay::fromKey(key)->key(), key);
  }
}

// Four digits are the least for the year, not the most: 12 is padded to "0012", and 12345 keeps
// all five digits.
TEST(LocalDay, KeyPadsEachField) {
  EXPECT_EQ((LocalDay{2024, 3, 5}).key(), "2024-03-05");
  EXPECT_EQ((LocalDay{12, 3, 5}).key(), "0012-03-05");
  EXPECT_EQ((LocalDay{12345, 11, 30}).key(), "12345-11-30");
}

// A step also puts the date in order: month 13 of 2024 plus 0 days becomes 1 January 2025. 2024 is
// a leap year, so it takes 366 days to get from one 1 January to the next.
TEST(LocalDay, StepsWholeDays) {
  struct Case {
    LocalDay from;
    int64_t days;
    LocalDay to;
  };
  for (const Case& c : {
           Case{{2024, 2, 28}, 1, {2024, 2, 29}},
           Case{{2024, 12, 31}, 1, {2025, 1, 1}},
           Case{{2024, 3, 1}, -1, {2024, 2, 29}},
           Case{{2024, 3, 9}, 1, {2024, 3, 10}},
           Case{{2024, 3, 10}, 1, {2024, 3, 11}},
           Case{{2024, 11, 2}, 2, {2024, 11, 4}},
           Case{{2024, 13, 1}, 0, {2025, 1, 1}},
           Case{{2024, 1, 1}, 366, {2025, 1, 1}},
       }) {
    EXPECT_EQ(c.from.adding(c.days), c.to) << c.from.key() << " + " << c.days;
  }
}

// The result is the argument minus the day it is called on, so it is positive when the argument is
// later.
TEST(LocalDay, CountsWholeDaysInEitherDirection) {
  EXPECT_EQ((LocalDay{2024, 3, 9}).days({2024, 3, 11}), 2);
  EXPECT_EQ((LocalDay{2024, 3, 11}).days({2024, 3, 9}), -2);
  EXPECT_EQ((LocalDay{2024, 11, 2}).days({2024, 11, 4}), 2);
  EXPECT_EQ((LocalDay{2024, 1, 1}).days({2025, 1, 1}), 366);
  EXPECT_EQ((LocalDay{2024, 1, 1}).days({2024, 1, 1}), 0);
}

// Days are stepped on noon UTC: a daylight-saving change in New York (10 March
// and 3 November 2024) steps and counts exactly as in UTC.
TEST(LocalDay, DaylightSavingNeverAddsOrLosesADay) {
  const TimeZone newYork = zone("America/New_York");
  for (const LocalDay& day : {LocalDay{2024, 3, 9}, LocalDay{2024, 3, 10}, LocalDay{2024, 11, 2},
                              LocalDay{2024, 11, 3}}) {
    const LocalDay next = day.adding(1);
    EXPECT_EQ(day.days(next), 1) << day.key();
    // Going to local noon and back must give the same day, on both sides of each clock change.
    EXPECT_EQ(LocalDay(next.noon(newYork), newYork), next) << day.key();
    EXPECT_EQ(LocalDay(day.noon(newYork), newYork).adding(1), next) << day.key();
  }
  // On both dates midnight in New York is still, or again, five hours behind UTC, so the local day
  // turns at 05:00 UTC and one minute earlier belongs to the day before.
  EXPECT_EQ(LocalDay(at("2024-03-10T04:59:00Z"), newYork), (LocalDay{2024, 3, 9}));
  EXPECT_EQ(LocalDay(at("2024-03-10T05:00:00Z"), newYork), (LocalDay{2024, 3, 10}));
  EXPECT_EQ(LocalDay(at("2024-11-04T04:59:00Z"), newYork), (LocalDay{2024, 11, 3}));
  EXPECT_EQ(LocalDay(at("2024-11-04T05:00:00Z"), newYork), (LocalDay{2024, 11, 4}));
  // By noon on 10 March the clocks have gone forward and New York is four hours behind, so noon is
  // 16:00 UTC. The day before it is 17:00 UTC: the two noons lie 23 hours apart, which is why
  // adding 86400 seconds to a local noon is no way to step a day.
  EXPECT_EQ((LocalDay{2024, 3, 10}).noon(newYork), at("2024-03-10T16:00:00Z"));
  EXPECT_EQ((LocalDay{2024, 3, 9}).noon(newYork), at("2024-03-09T17:00:00Z"));
}

// 00:30 UTC on the 31st is 16:30 on the 30th at eight hours behind, so the same instant has two
// dates.
TEST(LocalDay, DayOfAnInstantInAZone) {
  const Time instant = at("2024-03-31T00:30:00Z");
  EXPECT_EQ(LocalDay(instant, TimeZone::utc()), (LocalDay{2024, 3, 31}));
  EXPECT_EQ(LocalDay(instant, *TimeZone::fixed(-8 * 3600)), (LocalDay{2024, 3, 30}));
  EXPECT_EQ(LocalDay(instant, zone("America/Los_Angeles")), (LocalDay{2024, 3, 30}));
  // Without local fields the day is 1970-01-01.
  EXPECT_EQ(LocalDay(std::numeric_limits<double>::quiet_NaN(), TimeZone::utc()), (LocalDay{1970, 1, 1}));
  EXPECT_EQ(LocalDay(1e300, TimeZone::utc()), (LocalDay{1970, 1, 1}));
}

// Weekdays run from 1 for Sunday to 7 for Saturday. Overflowing dates are carried over here as
// well: 30 February 2024 becomes 1 March, since that February has 29 days.
TEST(LocalDay, NoonAndWeekday) {
  EXPECT_EQ((LocalDay{2024, 1, 1}).weekday(), 2);
  EXPECT_EQ((LocalDay{2024, 3, 9}).weekday(), 7);
  EXPECT_EQ((LocalDay{2024, 3, 10}).weekday(), 1);
  EXPECT_EQ((LocalDay{2024, 13, 1}).noonUTC(), at("2025-01-01T12:00:00Z"));
  EXPECT_EQ((LocalDay{2024, 2, 30}).noonUTC(), at("2024-03-01T12:00:00Z"));
  EXPECT_EQ((LocalDay{2024, 3, 5}).noon(*TimeZone::fixed(-8 * 3600)), at("2024-03-05T20:00:00Z"));
}

// A day the calendar cannot place (far beyond its years) and a step beyond
// every representable count give the documented fallbacks, never a wrap.
TEST(LocalDay, DaysBeyondTheCalendarFallBack) {
  // Some fallbacks look like ordinary results: 0 days also means "same day", and weekday 1 is also
  // Sunday. Where the difference matters, ask `noonUTC` first, which gives nothing for such a day.
  const LocalDay far{std::numeric_limits<int64_t>::max(), 1, 1};
  EXPECT_FALSE(far.noonUTC().has_value());
  EXPECT_EQ(far.adding(1), far);
  EXPECT_EQ(far.days({2024, 1, 1}), 0);
  EXPECT_EQ((LocalDay{2024, 1, 1}).days(far), 0);
  EXPECT_EQ(far.weekday(), 1);
  EXPECT_EQ(far.noon(TimeZone::utc()), TimeBase::distantPast);
  const LocalDay today{2024, 3, 5};
  // The values next to the 32-bit limits would wrap if they were narrowed without a check.
  // 20,000,000 fits in 32 bits, but is more than 54,000 years and so leaves the calendar.
  for (int64_t days : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                       int64_t{std::numeric_limits<int32_t>::max()} + 1, int64_t{std::numeric_limits<int32_t>::min()} - 1,
                       int64_t{20'000'000}}) {
    EXPECT_EQ(today.adding(days), today) << days;
  }
  // Past the calendar's last year a day steps to itself rather than on.
  const LocalDay beyond = LocalDay{30000, 12, 31}.adding(1);
  EXPECT_EQ(beyond, (LocalDay{30001, 1, 1}));
  EXPECT_FALSE(beyond.noonUTC().has_value());
  EXPECT_EQ(beyond.adding(1), beyond);
}

TEST(LocalDay, OrdersByYearMonthDay) {
  EXPECT_LT((LocalDay{2023, 12, 31}), (LocalDay{2024, 1, 1}));
  EXPECT_LT((LocalDay{2024, 2, 10}), (LocalDay{2024, 10, 2}));
  // Padding makes the text order agree with the date order for four-digit years: "2024-02-10"
  // sorts before "2024-10-02", while an unpadded "2024-2-10" would sort after it.
  EXPECT_LT((LocalDay{2024, 2, 10}).key(), (LocalDay{2024, 10, 2}).key());
  // Equal days must hash alike, so the repeated 1 January is kept once.
  std::unordered_set<LocalDay> days{{2024, 1, 1}, {2024, 1, 1}, {2024, 1, 2}};
  EXPECT_EQ(days.size(), 2u);
}

}  // namespace localDayTests
}  // namespace
}  // namespace vessamire
