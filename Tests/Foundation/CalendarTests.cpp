/*
 * Checks calendar arithmetic and date text against fixed UTC instants. Calendar combines a time
 * zone with a weekend rule: an instant is first turned into local fields, and weekdays, weekends
 * and day counts follow from those fields, so the tables concentrate on daylight saving changes,
 * where local days are not 24 hours long. The formatting tests start from local fields instead,
 * because the zone has already been applied by then. The last test changes ICU's process-wide
 * default zone and has to put it back.
 */
#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <limits>
#include <memory>

#include "Foundation/Calendar.h"
#include "Foundation/LocalDateFormat.h"
#include "Foundation/Time.h"
#include "TimeFixtures.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace calendarTests {

using testing::at;
using testing::calendar;

// Weekdays run from 1 for Sunday to 7 for Saturday, so Monday 1 January 2024 is 2. Fields outside
// their range carry over: month 13 of 2024 is January 2025, a Wednesday, and day 0 of March is 29
// February, a Thursday.
TEST(Calendar, WeekdaysOfDates) {
  struct Case {
    long long year;
    int month;
    int day;
    int weekday;
  };
  for (const Case& c : {Case{2024, 1, 1, 2}, Case{1970, 1, 1, 5}, Case{2000, 2, 29, 3}, Case{2024, 3, 9, 7},
                        Case{2024, 3, 10, 1}, Case{2024, 13, 1, 4}, Case{2024, 3, 0, 5}, Case{1, 1, 1, 2},
                        Case{std::numeric_limits<long long>::max(), 1, 1, 1},
                        Case{std::numeric_limits<long long>::min(), 1, 1, 1}}) {
    EXPECT_EQ(weekdayOfDate(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Calendar, WeekendDaysComeFromTheLocalesRegion) {
  using Day = WeekendRule::Day;
  const auto days = [](const char* locale) { return WeekendRule::ofLocale(locale).days; };
  // The array starts at Sunday, index 0, and ends at Saturday, index 6, one less than the weekday
  // numbers used elsewhere.
  const std::array<Day, 7> saturdaySunday{Day::weekend, Day::weekday, Day::weekday, Day::weekday,
                                          Day::weekday, Day::weekday, Day::weekend};
  const std::array<Day, 7> fridaySaturday{Day::weekday, Day::weekday, Day::weekday, Day::weekday,
                                          Day::weekday, Day::weekend, Day::weekend};
  EXPECT_EQ(days("en_US"), saturdaySunday);
  EXPECT_EQ(days("de_DE"), saturdaySunday);
  EXPECT_EQ(days("he_IL"), fridaySaturday);
  EXPECT_EQ(days("ar_EG"), fridaySaturday);
  EXPECT_EQ(WeekendRule::ofLocale("en_US"), WeekendRule::saturdayAndSunday());
  // A locale ICU does not know falls back to its default week.
  EXPECT_EQ(WeekendRule::ofLocale("xx_YY"), WeekendRule::saturdayAndSunday());
  EXPECT_EQ(WeekendRule::ofLocale(""), WeekendRule::saturdayAndSunday());
}

TEST(Calendar, WeekendIsTakenOnTheLocalDate) {
  struct Case {
    const char* zone;
    const char* locale;
    const char* instant;
    bool weekend;
  };
  // New York moves from UTC-5 to UTC-4 on Sunday 10 March. Its weekend therefore begins at 05:00Z
  // on Saturday but ends at 04:00Z on Monday, 47 hours later.
  for (const Case& c : {
           // Friday 23:30 in New York is already Saturday in UTC.
           Case{"America/New_York", "en_US", "2024-03-09T04:30:00Z", false},
           Case{"UTC", "en_US", "2024-03-09T04:30:00Z", true},
           Case{"America/New_York", "en_US", "2024-03-09T05:00:00Z", true},
           Case{"America/New_York", "en_US", "2024-03-11T03:59:59Z", true},
           Case{"America/New_York", "en_US", "2024-03-11T04:00:00Z", false},
           // Friday and Saturday in Jerusalem; Sunday is a working day.
           Case{"Asia/Jerusalem", "he_IL", "2024-03-08T10:00:00Z", true},
           Case{"Asia/Jerusalem", "he_IL", "2024-03-09T10:00:00Z", true},
           Case{"Asia/Jerusalem", "he_IL", "2024-03-10T10:00:00Z", false},
       }) {
    const auto cal = calendar(c.zone, c.locale);
    EXPECT_EQ(cal.isWeekend(at(c.instant)), c.weekend) << c.zone << " " << c.locale << " " << c.instant;
    // The local fields of the instant say the same.
    EXPECT_EQ(cal.isWeekend(*cal.components(at(c.instant))), c.weekend) << c.zone << " " << c.instant;
  }
}

TEST(Calendar, PartialWeekendDaysTurnAtTheirTime) {
  WeekendRule rule = WeekendRule::saturdayAndSunday();
  // Index 5 is Friday. The transition is in milliseconds after local midnight.
  rule.days[5] = WeekendRule::Day::onset;  // Friday from 14:00
  rule.transitionMilliseconds[5] = 14 * 3600 * 1000;
  rule.days[0] = WeekendRule::Day::cease;  // Sunday until 06:00
  rule.transitionMilliseconds[0] = 6 * 3600 * 1000;
  const Calendar cal(TimeZone::utc(), rule);
  // The turning moment belongs to the new state: 14:00:00 is already weekend, and 06:00:00 on
  // Sunday no longer is.
  EXPECT_FALSE(cal.isWeekend(at("2024-03-08T13:59:59Z")));
  EXPECT_TRUE(cal.isWeekend(at("2024-03-08T14:00:00Z")));
  EXPECT_TRUE(cal.isWeekend(at("2024-03-10T05:59:59Z")));
  EXPECT_FALSE(cal.isWeekend(at("2024-03-10T06:00:00Z")));
  // Fractions of a second must not be rounded up, or half a second before 14:00 would already
  // count as weekend.
  EXPECT_FALSE(cal.isWeekend(*cal.components(at("2024-03-08T13:59:59.5Z"))));
  EXPECT_TRUE(cal.isWeekend(*cal.components(at("2024-03-10T05:59:59.999Z"))));
  // contains takes weekdays 1 to 7. Numbers outside that range answer false rather than reaching
  // past the array of days.
  EXPECT_FALSE(rule.contains(0, 0));
  EXPECT_FALSE(rule.contains(8, 0));
}

TEST(Calendar, AddingDaysKeepsTheWallClockAcrossDaylightSaving) {
  const auto cal = calendar("America/New_York", "en_US");
  struct Case {
    const char* from;
    long long days;
    const char* earlier;
    const char* later;
  };
  for (const Case& c : {
           Case{"2024-03-09T17:00:00Z", 1, "2024-03-10T16:00:00Z", "2024-03-10T16:00:00Z"},  // 23 hours
           Case{"2024-11-02T16:00:00Z", 1, "2024-11-03T17:00:00Z", "2024-11-03T17:00:00Z"},  // 25 hours
           Case{"2024-03-10T16:00:00Z", -1, "2024-03-09T17:00:00Z", "2024-03-09T17:00:00Z"},
           Case{"2024-02-28T17:00:00Z", 2, "2024-03-01T17:00:00Z", "2024-03-01T17:00:00Z"},
           Case{"2024-03-10T16:00:00Z", 0, "2024-03-10T16:00:00Z", "2024-03-10T16:00:00Z"},
           // 02:30 on 9 March lands in the skipped hour of the 10th.
           Case{"2024-03-09T07:30:00Z", 1, "2024-03-10T06:30:00Z", "2024-03-10T07:30:00Z"},
           // 01:30 on 2 November lands in the repeated hour of the 3rd.
           Case{"2024-11-02T05:30:00Z", 1, "2024-11-03T05:30:00Z", "2024-11-03T06:30:00Z"},
       }) {
    // Without a choice argument the earlier instant is taken.
    EXPECT_EQ(cal.addingDays(at(c.from), c.days), at(c.earlier)) << c.from << " + " << c.days;
    EXPECT_EQ(cal.addingDays(at(c.from), c.days, LocalTimeChoice::later), at(c.later)) << c.from << " + " << c.days;
  }
}

TEST(Calendar, DaysBetweenCountsWholeLocalDays) {
  const auto cal = calendar("America/New_York", "en_US");
  struct Case {
    const char* from;
    const char* to;
    long long days;
  };
  // A day counts once the same wall clock time is reached, not after 86,400 seconds: the first
  // case spans only 47 hours and still gives 2. Partial days are dropped toward zero in both
  // directions, so the reversed 11:59 case gives -1, not -2. The last case is 366 because it
  // crosses 29 February 2024.
  for (const Case& c : {
           Case{"2024-03-09T17:00:00Z", "2024-03-11T16:00:00Z", 2},   // noon to noon over the change
           Case{"2024-03-11T16:00:00Z", "2024-03-09T17:00:00Z", -2},
           Case{"2024-03-09T17:00:00Z", "2024-03-11T15:59:00Z", 1},   // 11:59 has not reached noon
           Case{"2024-03-11T15:59:00Z", "2024-03-09T17:00:00Z", -1},
           Case{"2024-11-02T16:00:00Z", "2024-11-04T17:00:00Z", 2},
           Case{"2024-03-09T17:00:00Z", "2024-03-09T23:00:00Z", 0},
           Case{"2024-03-09T04:59:00Z", "2024-03-09T05:00:00Z", 0},   // 23:59 to midnight: not a whole day
           Case{"2023-03-09T17:00:00Z", "2024-03-09T17:00:00Z", 366},
       }) {
    EXPECT_EQ(cal.daysBetween(at(c.from), at(c.to)), c.days) << c.from << " to " << c.to;
  }
}

TEST(Calendar, ComponentsInAZoneEightHoursBehind) {
  const Calendar cal(*TimeZone::fixed(-8 * 3600), WeekendRule::saturdayAndSunday());
  const auto local = cal.components(at("2024-03-31T00:30:00Z"));
  ASSERT_TRUE(local.has_value());
  // Eight hours before 00:30 on the 31st is 16:30 on the 30th, so the date and the weekday step
  // back as well.
  EXPECT_EQ(*local, (LocalDateTime{2024, 3, 30, 16, 30, 0}));
  EXPECT_EQ(cal.weekday(at("2024-03-31T00:30:00Z")), 7);
  // The way back adds the eight hours: local 12:00 is 20:00Z.
  EXPECT_EQ(cal.instant({2024, 3, 30, 12, 0, 0}), at("2024-03-30T20:00:00Z"));
}

TEST(Calendar, InstantsWithoutLocalFieldsGiveNothing) {
  const auto cal = calendar("Europe/Paris", "fr_FR");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(cal.components(nan).has_value());
  EXPECT_FALSE(cal.weekday(nan).has_value());
  // isWeekend returns a plain bool, so an instant without local fields reads as not weekend, while
  // the other calls return an empty optional.
  EXPECT_FALSE(cal.isWeekend(nan));
  EXPECT_FALSE(cal.addingDays(nan, 1).has_value());
  EXPECT_FALSE(cal.daysBetween(nan, 0).has_value());
  EXPECT_FALSE(cal.daysBetween(0, 1e300).has_value());
  // The extreme day counts must be refused without overflowing. The 20 million days below fit the
  // integer easily, but they reach some 54,000 years ahead and are refused too.
  EXPECT_FALSE(cal.addingDays(0, std::numeric_limits<long long>::max()).has_value());
  EXPECT_FALSE(cal.addingDays(0, std::numeric_limits<long long>::min()).has_value());
  EXPECT_FALSE(cal.addingDays(0, 20'000'000).has_value());
}

TEST(LocalDateFormat, FormatsLocalFieldsInTheLocale) {
  struct Case {
    LocalDateTime local;
    const char* locale;
    const char* skeleton;
    const char* text;
  };
  // A skeleton names the wanted fields and the locale decides their order, hence "March 5" but "5
  // mars". The English time has a narrow no-break space, U+202F, before PM, so a plain space would
  // not match. Month 13 carries into January of the next year.
  for (const Case& c : {
           Case{{2024, 3, 5, 15, 5, 0}, "en_US", "EEEhmma", "Tue 3:05\u202FPM"},
           Case{{2024, 3, 5, 15, 5, 0}, "en_US", "MMMMd", "March 5"},
           Case{{2024, 3, 5, 15, 5, 0}, "fr_FR", "MMMMd", "5 mars"},
           Case{{2024, 3, 5, 15, 5, 0}, "en_GB", "Hm", "15:05"},
           Case{{2024, 13, 5, 0, 0, 0}, "en_US", "yMMMd", "Jan 5, 2025"},
           // Proleptic Gregorian, no Julian calendar before 1582.
           Case{{1000, 3, 5, 0, 0, 0}, "en_US", "yMMMd", "Mar 5, 1000"},
       }) {
    EXPECT_EQ(formatLocalDateTime(c.local, c.locale, c.skeleton), c.text) << c.locale << " " << c.skeleton;
  }
  // A year too large to format gives empty text.
  EXPECT_EQ(formatLocalDateTime({1'000'000, 1, 1, 0, 0, 0}, "en_US", "yMMMd"), "");
}

TEST(LocalDateFormat, MonthNames) {
  EXPECT_EQ(monthName(7, "en_US"), "July");
  EXPECT_EQ(monthName(7, "en_US", true), "Jul");
  EXPECT_EQ(monthName(7, "fr_FR"), "juillet");
  EXPECT_EQ(monthName(1, "de_DE"), "Januar");
  // Months run from 1 to 12 and do not carry over here, unlike in dates: 0 and 13 give an empty
  // name.
  EXPECT_EQ(monthName(0, "en_US"), "");
  EXPECT_EQ(monthName(13, "en_US"), "");
}

// The hour shown in Mexico City on 1 July 2024 at 12:00 UTC is 06:00, from the
// system's zone database; ICU's own zone data (2022e in Debian's ICU 72) would
// give 07:00. ICU's default zone, whatever it is, does not reach the text.
TEST(LocalDateFormat, ICUZoneDataNeverMovesTheHour) {
  const auto mexicoCity = TimeZone::named("America/Mexico_City");
  ASSERT_TRUE(mexicoCity.hasValue());
  // The zone is applied here, so the formatter receives finished fields and has no offset left to
  // add.
  const auto local = mexicoCity->localDateTime(at("2024-07-01T12:00:00Z"));
  ASSERT_TRUE(local.has_value());
  // The default zone is shared by the whole process, so a copy is kept for restoring. The loop
  // uses EXPECT, not ASSERT, so that a mismatch does not return before the restore.
  std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
  for (const char* icuDefault : {"America/Mexico_City", "Asia/Tokyo", "UTC"}) {
    // adoptDefault takes ownership of the new zone, whereas setDefault at the end copies, leaving
    // the saved one to its unique_ptr.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icuDefault));
    EXPECT_EQ(formatLocalDateTime(*local, "en_GB", "Hm"), "06:00") << icuDefault;
  }
  icu::TimeZone::setDefault(*saved);
}

}  // namespace calendarTests
}  // namespace
}  // namespace vessamire
