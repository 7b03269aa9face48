/*
 * Checks the conversion between instants and local date and time in a named or fixed-offset zone.
 * Tables give the expected offset, daylight saving flag and local fields for an instant, then turn
 * the fields back into an instant and expect the one they came from. Local times that a clock
 * change skips or repeats are resolved by an explicit choice. Further tests cover years beyond the
 * zone files' listed transitions, answers that must not depend on earlier questions, unknown
 * names, out-of-range fields and the day-count arithmetic underneath.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>
#include <thread>

#include "Foundation/Time.h"
#include "Foundation/TimeZone.h"
#include "TimeFixtures.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace timeZoneTests {

using testing::at;
using testing::zone;

// offset is in seconds east of UTC, so zones west of it are negative. local is what a clock in the
// zone shows at instant, and must be neither skipped nor repeated, because the test converts it
// back and expects the same instant.
struct OffsetCase {
  const char* zone;
  const char* instant;
  int offset;
  bool daylightSaving;
  LocalDateTime local;
};

class ZoneOffsets : public ::testing::TestWithParam<OffsetCase> {};

// Mexico City and Cairo are the zones whose rules changed after the zone data
// that Debian's ICU carries (2022e): ICU would answer −5 with daylight saving
// for Mexico City and +2 for Cairo, an hour off each.
TEST_P(ZoneOffsets, ComeFromTheSystemZoneDatabase) {
  const auto& c = GetParam();
  const auto tz = zone(c.zone);
  const Time instant = at(c.instant);
  EXPECT_EQ(tz.offset(instant), c.offset) << c.zone << " " << c.instant;
  EXPECT_EQ(tz.isDaylightSavingTime(instant), c.daylightSaving) << c.zone << " " << c.instant;
  EXPECT_EQ(tz.localDateTime(instant), c.local) << c.zone << " " << c.instant;
  // The way back needs no choice between two instants only because each local time in the table
  // occurs once, which the next check confirms.
  EXPECT_EQ(tz.instant(c.local), instant) << c.zone << " " << c.instant;
  EXPECT_EQ(tz.kind(c.local), LocalTimeKind::unique);
}

// Offsets need not be whole hours and can move the date: in Chatham, 12:00Z plus 12:45 is 24:45,
// which reads as 00:45 on 2 July. The two March rows for New York are one second apart and
// straddle the change, so the local clock jumps from 01:59:59 to 03:00:00.
INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneOffsets,
    ::testing::ValuesIn(std::vector<OffsetCase>{
        OffsetCase{"America/Mexico_City", "2024-07-01T12:00:00Z", -6 * 3600, false, {2024, 7, 1, 6, 0, 0}},
        OffsetCase{"Africa/Cairo", "2024-07-01T12:00:00Z", 3 * 3600, true, {2024, 7, 1, 15, 0, 0}},
        OffsetCase{"Asia/Kolkata", "2024-07-01T12:00:00Z", 5 * 3600 + 1800, false, {2024, 7, 1, 17, 30, 0}},
        OffsetCase{"Pacific/Chatham", "2024-07-01T12:00:00Z", 12 * 3600 + 45 * 60, false,
                   {2024, 7, 2, 0, 45, 0}},
        OffsetCase{"Pacific/Chatham", "2024-01-15T12:00:00Z", 13 * 3600 + 45 * 60, true,
                   {2024, 1, 16, 1, 45, 0}},
        OffsetCase{"America/New_York", "2024-03-10T06:59:59Z", -5 * 3600, false, {2024, 3, 10, 1, 59, 59}},
        OffsetCase{"America/New_York", "2024-03-10T07:00:00Z", -4 * 3600, true, {2024, 3, 10, 3, 0, 0}},
        OffsetCase{"America/New_York", "2024-11-03T04:59:59Z", -4 * 3600, true, {2024, 11, 3, 0, 59, 59}},
        OffsetCase{"America/New_York", "2024-11-03T07:00:00Z", -5 * 3600, false, {2024, 11, 3, 2, 0, 0}},
        OffsetCase{"UTC", "2024-07-01T12:00:00Z", 0, false, {2024, 7, 1, 12, 0, 0}},
        OffsetCase{"US/Eastern", "2024-07-01T12:00:00Z", -4 * 3600, true, {2024, 7, 1, 8, 0, 0}}}));

// Debian's ICU 72 carries zone data 2022e, from before Mexico abolished
// daylight saving: it answers −5 hours (daylight saving) here. The right
// answer, from the system's database, is −6 without.
TEST(TimeZone, MexicoCityIn2024IsNotICUsZoneData) {
  const auto mexicoCity = zone("America/Mexico_City");
  const Time julyNoonUTC = at("2024-07-01T12:00:00Z");
  EXPECT_EQ(mexicoCity.offset(julyNoonUTC), -6 * 3600);
  EXPECT_FALSE(mexicoCity.isDaylightSavingTime(julyNoonUTC));
  EXPECT_EQ(mexicoCity.localDateTime(julyNoonUTC)->hour, 6);
  EXPECT_EQ(mexicoCity.instant({2024, 7, 1, 6, 0, 0}), julyNoonUTC);
}

// One local time in New York and the instants it may stand for. earlier and later are the same
// text when the time is unique, and one hour apart when it is skipped or repeated.
struct LocalCase {
  LocalDateTime local;
  LocalTimeKind kind;
  const char* earlier;
  const char* later;
};

class NewYorkLocalTimes : public ::testing::TestWithParam<LocalCase> {};

// 10 March 2024 skips 02:00–02:59; 3 November 2024 shows 01:00–01:59 twice.
TEST_P(NewYorkLocalTimes, ResolveSkippedAndRepeatedHoursByChoice) {
  const auto& c = GetParam();
  const auto tz = zone("America/New_York");
  EXPECT_EQ(tz.kind(c.local), c.kind);
  // Leaving out the choice must mean the same as asking for the earlier instant.
  EXPECT_EQ(tz.instant(c.local), at(c.earlier));
  EXPECT_EQ(tz.instant(c.local, LocalTimeChoice::earlier), at(c.earlier));
  EXPECT_EQ(tz.instant(c.local, LocalTimeChoice::later), at(c.later));
}

// Each choice amounts to applying one of the two offsets around the change. Skipped 02:30 is
// 06:30Z when read at -4 hours and 07:30Z when read at -5, although no New York clock shows 02:30
// at either instant. Repeated 01:30 is 05:30Z at -4 and 06:30Z at -5, and both of those do read as
// 01:30.
INSTANTIATE_TEST_SUITE_P(
    DaylightSavingChanges, NewYorkLocalTimes,
    ::testing::ValuesIn(std::vector<LocalCase>{
        LocalCase{{2024, 3, 10, 1, 59, 59}, LocalTimeKind::unique, "2024-03-10T06:59:59Z", "2024-03-10T06:59:59Z"},
        LocalCase{{2024, 3, 10, 2, 0, 0}, LocalTimeKind::skipped, "2024-03-10T06:00:00Z", "2024-03-10T07:00:00Z"},
        LocalCase{{2024, 3, 10, 2, 30, 0}, LocalTimeKind::skipped, "2024-03-10T06:30:00Z", "2024-03-10T07:30:00Z"},
        LocalCase{{2024, 3, 10, 3, 0, 0}, LocalTimeKind::unique, "2024-03-10T07:00:00Z", "2024-03-10T07:00:00Z"},
        LocalCase{{2024, 11, 3, 0, 59, 59}, LocalTimeKind::unique, "2024-11-03T04:59:59Z", "2024-11-03T04:59:59Z"},
        LocalCase{{2024, 11, 3, 1, 0, 0}, LocalTimeKind::repeated, "2024-11-03T05:00:00Z", "2024-11-03T06:00:00Z"},
        LocalCase{{2024, 11, 3, 1, 30, 0}, LocalTimeKind::repeated, "2024-11-03T05:30:00Z", "2024-11-03T06:30:00Z"},
        LocalCase{{2024, 11, 3, 2, 0, 0}, LocalTimeKind::unique, "2024-11-03T07:00:00Z", "2024-11-03T07:00:00Z"}}));

TEST(TimeZone, NewYorkLocalHoursAcrossBothChanges) {
  const auto tz = zone("America/New_York");
  // Both 05:30Z and 06:30Z read as 01:30 on 3 November.
  EXPECT_EQ(tz.localDateTime(at("2024-11-03T05:30:00Z")), (LocalDateTime{2024, 11, 3, 1, 30, 0}));
  // The fields alone can't tell the two instants apart, so going back from them takes a
  // LocalTimeChoice.
  EXPECT_EQ(tz.localDateTime(at("2024-11-03T06:30:00Z")), (LocalDateTime{2024, 11, 3, 1, 30, 0}));
  // The skipped hour is never shown: 06:59:59Z is 01:59:59, the next second 03:00.
  EXPECT_EQ(tz.localDateTime(at("2024-03-10T07:00:00Z"))->hour, 3);
}

// Debian's zone files list transitions up to 2037; later ones follow the rule
// written at the file's end.
TEST(TimeZone, KeepsDaylightSavingPastTheZoneFilesLastTransition) {
  struct Case {
    const char* zone;
    const char* instant;
    int offset;
    bool daylightSaving;
  };
  // Summer and winter are both asked, so an offset frozen at the last listed transition would fail
  // one of the two. Chatham is the mirror image of New York, with daylight saving in January.
  // Kolkata and Mexico City must stay without it.
  for (const Case& c : {Case{"America/New_York", "2090-07-01T12:00:00Z", -4 * 3600, true},
                        Case{"America/New_York", "2090-01-01T12:00:00Z", -5 * 3600, false},
                        Case{"Pacific/Chatham", "2090-07-01T12:00:00Z", 12 * 3600 + 45 * 60, false},
                        Case{"Pacific/Chatham", "2090-01-01T12:00:00Z", 13 * 3600 + 45 * 60, true},
                        Case{"Asia/Kolkata", "2090-07-01T12:00:00Z", 5 * 3600 + 1800, false},
                        Case{"America/Mexico_City", "2090-07-01T12:00:00Z", -6 * 3600, false},
                        Case{"Europe/Paris", "3000-07-01T12:00:00Z", 2 * 3600, true}}) {
    const auto tz = zone(c.zone);
    EXPECT_EQ(tz.offset(at(c.instant)), c.offset) << c.zone << " " << c.instant;
    EXPECT_EQ(tz.isDaylightSavingTime(at(c.instant)), c.daylightSaving) << c.zone << " " << c.instant;
  }
  // Second Sunday of March 2090 is the 12th: 02:30 is skipped there too.
  const auto newYork = zone("America/New_York");
  EXPECT_EQ(newYork.kind({2090, 3, 12, 2, 30, 0}), LocalTimeKind::skipped);
  // The later reading uses the offset from before the change: 02:30 plus 5 hours is 07:30Z.
  EXPECT_EQ(newYork.instant({2090, 3, 12, 2, 30, 0}, LocalTimeChoice::later), at("2090-03-12T07:30:00Z"));
  EXPECT_EQ(newYork.instant({2090, 7, 1, 8, 0, 0}), at("2090-07-01T12:00:00Z"));
}

// An answer is remembered for the span it holds for: whatever was asked
// before, each instant reads as it does in a thread that asked nothing yet.
TEST(TimeZone, AnswersAlikeWhateverWasAskedBefore) {
  // The instants up to 2038 come in pairs one second apart, on either side of a New York change,
  // so a remembered span that is one second too long gives a wrong answer. The last two lie far
  // from the others, in 2090 and 1900.
  const std::vector<const char*> instants = {
      "2024-03-10T06:59:59Z", "2024-03-10T07:00:00Z", "2024-11-03T05:59:59Z", "2024-11-03T06:00:00Z",
      "2037-11-01T05:59:59Z", "2037-11-01T06:00:00Z", "2038-03-14T06:59:59Z", "2038-03-14T07:00:00Z",
      "2090-07-01T12:00:00Z", "1900-01-01T00:00:00Z"};
  for (const char* name : {"America/New_York", "Pacific/Chatham", "Europe/Paris"}) {
    const auto tz = zone(name);
    std::vector<std::optional<LocalDateTime>> fresh;
    for (const char* instant : instants) {
      // Each instant gets a new thread, so its answer can't draw on anything remembered per
      // thread. Joining at once keeps fresh in the order of instants, and means that only one
      // thread at a time touches the vector.
      std::thread([&] { fresh.push_back(tz.localDateTime(at(instant))); }).join();
    }
    const auto other = zone("Asia/Kolkata");
    // Every ordered pair of instants is tried, including an instant after itself. The answer to
    // the first is discarded: it is asked only for what it leaves behind.
    for (size_t before = 0; before < instants.size(); ++before) {
      for (size_t asked = 0; asked < instants.size(); ++asked) {
        (void)tz.localDateTime(at(instants[before]));
        EXPECT_EQ(tz.localDateTime(at(instants[asked])), fresh[asked])
            << name << " " << instants[asked] << " after " << instants[before];
        // Another zone's answer for the same instant is not this one's.
        (void)other.localDateTime(at(instants[asked]));
        EXPECT_EQ(tz.localDateTime(at(instants[asked])), fresh[asked])
            << name << " " << instants[asked] << " after Kolkata";
      }
    }
  }
}

// A name must match exactly: wrong case, a trailing space, an empty name and a path are all
// errors. The full path to UTC is refused too, although UTC itself is a valid name.
TEST(TimeZone, UnknownIdentifierIsAnErrorNeverUTC) {
  for (const char* identifier : {"Mars/Olympus_Mons", "", "america/new_york", "../../etc/passwd",
                                 "/usr/share/zoneinfo/UTC", "Europe/Paris "}) {
    const auto resolved = TimeZone::named(identifier);
    ASSERT_FALSE(resolved.hasValue()) << identifier;
    EXPECT_EQ(resolved.error(), TimeZoneError::unknownIdentifier) << identifier;
  }
}

// Zones asked for twice by the same name compare equal, and Paris and Berlin compare unequal.
TEST(TimeZone, KeepsTheIdentifierAsked) {
  EXPECT_EQ(zone("Europe/Paris").identifier(), "Europe/Paris");
  EXPECT_EQ(TimeZone::utc().identifier(), "UTC");
  EXPECT_EQ(zone("Europe/Paris"), zone("Europe/Paris"));
  EXPECT_FALSE(zone("Europe/Paris") == zone("Europe/Berlin"));
}

// The identifier spells the offset as hours and minutes: 19800 seconds is 5 hours 30 minutes, so
// GMT+0530, while zero is plain GMT. The limit of 18 hours is inclusive on both sides: 64800 is
// accepted and 64801 is not.
TEST(TimeZone, FixedOffsetsUpToEighteenHours) {
  struct Case {
    int offset;
    const char* identifier;
  };
  for (const Case c : {Case{0, "GMT"}, Case{19800, "GMT+0530"}, Case{-28800, "GMT-0800"},
                       Case{64800, "GMT+1800"}, Case{-64800, "GMT-1800"}}) {
    const auto tz = TimeZone::fixed(c.offset);
    ASSERT_TRUE(tz.has_value()) << c.offset;
    EXPECT_EQ(tz->identifier(), c.identifier);
    EXPECT_EQ(tz->offset(at("2024-07-01T12:00:00Z")), c.offset);
    EXPECT_FALSE(tz->isDaylightSavingTime(at("2024-07-01T12:00:00Z")));
  }
  EXPECT_FALSE(TimeZone::fixed(64801).has_value());
  EXPECT_FALSE(TimeZone::fixed(-64801).has_value());
  const auto eightBehind = TimeZone::fixed(-8 * 3600);
  EXPECT_EQ(eightBehind->localDateTime(at("2024-03-31T00:30:00Z")), (LocalDateTime{2024, 3, 30, 16, 30, 0}));
  // A fixed offset has no skipped or repeated times, so asking for the later instant changes
  // nothing.
  EXPECT_EQ(eightBehind->instant({2024, 3, 30, 16, 30, 0}, LocalTimeChoice::later), at("2024-03-31T00:30:00Z"));
}

// Fields outside their usual range carry into the next larger one instead of being refused. 30
// February 2024 is one day past the 29th, so 1 March, and day 0 of March is 29 February. Month 0
// is December of the year before, so month -11 of 2024 is January 2023.
TEST(TimeZone, LocalFieldsAreCombinedLeniently) {
  const auto tz = TimeZone::utc();
  struct Case {
    LocalDateTime asked;
    const char* instant;
  };
  for (const Case& c : {Case{{2024, 13, 1, 12, 0, 0}, "2025-01-01T12:00:00Z"},
                        Case{{2024, 2, 30, 12, 0, 0}, "2024-03-01T12:00:00Z"},
                        Case{{2024, 3, 0, 0, 0, 0}, "2024-02-29T00:00:00Z"},
                        Case{{2024, 0, 1, 0, 0, 0}, "2023-12-01T00:00:00Z"},
                        Case{{2024, 1, 1, 24, 0, 0}, "2024-01-02T00:00:00Z"},
                        Case{{2024, 1, 1, 0, -1, 0}, "2023-12-31T23:59:00Z"},
                        Case{{2024, -11, 1, 0, 0, 0}, "2023-01-01T00:00:00Z"}}) {
    EXPECT_EQ(tz.instant(c.asked), at(c.instant)) << c.instant;
  }
}

// A quarter of a second is exact in binary, so the comparisons need no tolerance. For -0.75 the
// whole second below is -1, with 0.25 left over: 23:59:59.25Z on 31 December 2000, which Kolkata's
// 5:30 turns into 05:29:59.25 on 1 January.
TEST(TimeZone, KeepsTheFractionOfASecond) {
  const auto tz = zone("Asia/Kolkata");
  const Time instant = at("2024-07-01T12:00:00.25Z");
  const auto local = tz.localDateTime(instant);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(*local, (LocalDateTime{2024, 7, 1, 17, 30, 0, 0.25}));
  EXPECT_EQ(tz.instant(*local), instant);
  // Before 2001 the fraction still counts forward from the whole second below.
  EXPECT_EQ(tz.localDateTime(-0.75), (LocalDateTime{2001, 1, 1, 5, 29, 59, 0.25}));
}

// Offsets and local fields come back empty for NaN, infinities and instants too far away; 1e13
// seconds is more than 300,000 years. The daylight saving query returns a plain bool, so there the
// same instants read as false.
TEST(TimeZone, FarAndInvalidInstantsHaveNoLocalFields) {
  const auto tz = zone("Europe/Paris");
  for (const double instant : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1e13, -1e13, 1e300}) {
    EXPECT_FALSE(tz.offset(instant).has_value()) << instant;
    EXPECT_FALSE(tz.localDateTime(instant).has_value()) << instant;
    EXPECT_FALSE(tz.isDaylightSavingTime(instant)) << instant;
  }
  EXPECT_FALSE(tz.instant({1'000'000, 1, 1, 0, 0, 0}).has_value());
  EXPECT_FALSE(tz.instant({2024, 1, 1, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()}).has_value());
  // A day this large must be refused although smaller excess days carry over, and adding to it as
  // an int would overflow.
  EXPECT_FALSE(tz.instant({2024, 1, std::numeric_limits<int>::max(), 0, 0, 0}).has_value());
  EXPECT_FALSE(tz.kind({-1'000'000, 1, 1, 0, 0, 0}).has_value());
  // The conventional far ends still have fields.
  EXPECT_EQ(TimeZone::utc().localDateTime(TimeBase::distantPast), (LocalDateTime{0, 12, 30, 0, 0, 0}));
  EXPECT_EQ(TimeZone::utc().localDateTime(TimeBase::distantFuture), (LocalDateTime{4001, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(tz.localDateTime(TimeBase::distantPast).has_value());
  EXPECT_TRUE(tz.localDateTime(TimeBase::distantFuture).has_value());
}

// The two functions must undo each other for day numbers below, at and above zero. The leap day
// then goes the other way, from date to number and back, and must not slip to 1 March.
TEST(CivilDays, RoundTripFromDaysToDates) {
  for (const long long days : {-719468LL, -1LL, 0LL, 19723LL, 2932896LL}) {
    const CivilDate date = civilFromDays(days);
    EXPECT_EQ(daysFromCivil(date.year, date.month, date.day), days) << days;
  }
  const CivilDate leap = civilFromDays(daysFromCivil(2024, 2, 29));
  EXPECT_EQ(leap.year, 2024);
  EXPECT_EQ(leap.month, 2u);
  EXPECT_EQ(leap.day, 29u);
}

}  // namespace timeZoneTests
}  // namespace
}  // namespace vessamire
