/*
 * Checks the room's themes and the light that falls in it through the day. A RoomLighting joins a
 * phase, a tint and a glow; presets give the fixed states, mix blends two of them, and
 * RoomLighting::at picks a blend from an instant and a calendar. RoomLightChoice sits on top and
 * decides whether a forced phase, a chosen phase or the clock sets the light. Expectations are
 * written in Berlin wall-clock time, which berlin and localTime turn into instants.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Foundation/Calendar.h"
#include "Scene/RoomLighting.h"
#include "Scene/RoomTheme.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomLightingTests {

using Phase = RoomLighting::Phase;
using Tint = RoomLighting::Tint;

// If the zone can't be found, the failure is recorded and UTC is used so that the test can run on.
// The tests depend on time zone data being available.
Calendar berlin() {
  auto zone = TimeZone::named("Europe/Berlin");
  EXPECT_TRUE(zone.hasValue());
  return Calendar(zone ? *zone : TimeZone::utc(), WeekendRule::saturdayAndSunday());
}

// The instant of a wall-clock time on a summer day (daylight saving) in the calendar's zone.
Time localTime(const Calendar& calendar, int hour, int minute, int second = 0) {
  const auto instant = calendar.instant(LocalDateTime{2024, 7, 15, hour, minute, second, 0});
  // A missing instant counts as a failure, and the caller then goes on with time 0.
  EXPECT_TRUE(instant.has_value());
  return instant.value_or(0);
}

// The phase must match exactly, while tint and glow get a tolerance of 1e-12, since blended values
// carry rounding that the decimal literals don't.
void expectLighting(const RoomLighting& actual, Phase phase, Tint tint, double glow, const char* label) {
  EXPECT_EQ(actual.phase, phase) << label;
  EXPECT_NEAR(actual.tint.red, tint.red, 1e-12) << label;
  EXPECT_NEAR(actual.tint.green, tint.green, 1e-12) << label;
  EXPECT_NEAR(actual.tint.blue, tint.blue, 1e-12) << label;
  EXPECT_NEAR(actual.glow, glow, 1e-12) << label;
}

TEST(RoomTheme, IdsTitlesAndOutfits) {
  EXPECT_EQ(roomTheme::fromID("pearl-grotto"), RoomTheme::pearlGrotto);
  // Ids are case sensitive, and an unknown one gives nothing instead of falling back to the
  // original theme.
  EXPECT_EQ(roomTheme::fromID("Pearl-grotto"), std::nullopt);
  EXPECT_EQ(roomTheme::fromID("moon-base"), std::nullopt);
  // The id of the original theme is "default" although its title is "Original", so an id can't be
  // derived from the title.
  EXPECT_EQ(roomTheme::fromID("default"), RoomTheme::original);
  EXPECT_EQ(roomTheme::frogOutfit(RoomTheme::original), std::nullopt);
  EXPECT_EQ(roomTheme::frogOutfit(RoomTheme::neonDistrict), "frog-neon-district");
  EXPECT_EQ(roomTheme::title(RoomTheme::original), "Original");
  EXPECT_EQ(roomTheme::title(RoomTheme::hedgeWitchCottage), "Hedge Witch's Cottage");
  EXPECT_EQ(roomTheme::subtitle(RoomTheme::snowboundLodge), "Log walls, a stone hearth and an arctic fox.");
  const auto all = allCases<RoomTheme>();
  // Asserted before all[1] and all.back() are read.
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(roomTheme::id(all[1]), "late-night-loft");
  EXPECT_EQ(roomTheme::id(all.back()), "hedge-witch-cottage");
}

TEST(RoomLighting, PresetsAndClampedGlow) {
  expectLighting(RoomLighting::day(), Phase::day, {1, 1, 1}, 0, "day");
  expectLighting(RoomLighting::sunset(), Phase::sunset, {1, 0.8, 0.68}, 0.45, "sunset");
  expectLighting(RoomLighting::night(), Phase::night, {0.32, 0.36, 0.66}, 1, "night");
  // The constructor keeps glow between 0 and 1: -0.2 becomes 0 and 1.7 becomes 1.
  EXPECT_EQ(RoomLighting(Phase::day, Tint::none(), -0.2).glow, 0);
  EXPECT_EQ(RoomLighting(Phase::day, Tint::none(), 1.7).glow, 1);
  // NaN compares false with both bounds and could slip through a plain clamp, so it has its own
  // result, 0.
  EXPECT_EQ(RoomLighting(Phase::day, Tint::none(), std::numeric_limits<double>::quiet_NaN()).glow, 0);
  EXPECT_EQ(rawValue(Phase::sunset), "sunset");
}

TEST(RoomLighting, Mixing) {
  // Tint and glow blend smoothly but a phase can't, so it switches at the half: 0.5 already takes
  // the second one and 0.49 still keeps the first.
  EXPECT_EQ(RoomLighting::mix(RoomLighting::day(), RoomLighting::night(), 0.5).phase, Phase::night);
  EXPECT_EQ(RoomLighting::mix(RoomLighting::day(), RoomLighting::night(), 0.49).phase, Phase::day);
  // The share is clamped to 0 and 1, and at both ends the result equals the preset exactly, not
  // just nearly.
  EXPECT_EQ(RoomLighting::mix(RoomLighting::day(), RoomLighting::night(), 2), RoomLighting::night());
  EXPECT_EQ(RoomLighting::mix(RoomLighting::day(), RoomLighting::night(), -1), RoomLighting::day());
  // A NaN share counts as 0 and leaves the first lighting.
  EXPECT_EQ(RoomLighting::mix(RoomLighting::day(), RoomLighting::night(), std::numeric_limits<double>::quiet_NaN()),
            RoomLighting::day());
  // Blending a lighting with itself must not drift by a rounding error, as this compares without a
  // tolerance.
  EXPECT_EQ(RoomLighting::mix(RoomLighting::sunset(), RoomLighting::sunset(), 0.3), RoomLighting::sunset());
}

TEST(RoomLighting, ScheduleAtExactLocalTimes) {
  const Calendar calendar = berlin();
  struct Case {
    int hour, minute;
    Phase phase;
    Tint tint;
    double glow;
  };
  // Dawn runs from 6:00 to 7:00. At 6:15 a quarter has passed, so red is 0.32 + 0.25 * 0.68 = 0.49
  // and glow 1 - 0.25 = 0.75. At 17:30 the values lie halfway from day to sunset, glow 0.45 / 2 =
  // 0.225. At 20:00 they lie halfway from sunset to night, glow (0.45 + 1) / 2 = 0.725.
  const Tint dayTint{1, 1, 1}, sunsetTint{1, 0.8, 0.68}, nightTint{0.32, 0.36, 0.66};
  const Case cases[] = {
      {0, 0, Phase::night, nightTint, 1},          {5, 59, Phase::night, nightTint, 1},
      {6, 0, Phase::night, nightTint, 1},          {6, 15, Phase::night, {0.49, 0.52, 0.745}, 0.75},
      {6, 30, Phase::day, {0.66, 0.68, 0.83}, 0.5}, {7, 0, Phase::day, dayTint, 0},
      {12, 0, Phase::day, dayTint, 0},             {17, 30, Phase::sunset, {1.0, 0.9, 0.84}, 0.225},
      {18, 0, Phase::sunset, sunsetTint, 0.45},    {19, 0, Phase::sunset, sunsetTint, 0.45},
      {19, 30, Phase::sunset, sunsetTint, 0.45},   {20, 0, Phase::night, {0.66, 0.58, 0.67}, 0.725},
      {20, 30, Phase::night, nightTint, 1},        {23, 59, Phase::night, nightTint, 1},
  };
  for (const Case& c : cases) {
    // The label is for failure messages only; minutes are not padded, so six o'clock reads 6:0.
    const std::string label = std::to_string(c.hour) + ":" + std::to_string(c.minute);
    expectLighting(RoomLighting::at(localTime(calendar, c.hour, c.minute), calendar), c.phase, c.tint, c.glow,
                   label.c_str());
  }
  // Held segments give their presets unchanged.
  EXPECT_EQ(RoomLighting::at(localTime(calendar, 12, 0), calendar), RoomLighting::day());
  // Exact equality is meant here, unlike the tolerance in expectLighting: a held stretch must
  // return the preset itself.
  EXPECT_EQ(RoomLighting::at(localTime(calendar, 23, 59), calendar), RoomLighting::night());
  // Seconds count: 06:00:30 is half a minute into the dawn.
  expectLighting(RoomLighting::at(localTime(calendar, 6, 0, 30), calendar), Phase::night,
                 {0.32 + 0.68 / 120, 0.36 + 0.64 / 120, 0.66 + 0.34 / 120}, 1 - 1.0 / 120, "6:00:30");
  // The zone decides: Berlin's noon is 10:00 in UTC, still day; its 07:00 is 05:00 in UTC, night.
  const Calendar utc(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  // The instant is made with the Berlin calendar and read with the UTC one, so a result of night
  // proves that the calendar passed in is the one used.
  EXPECT_EQ(RoomLighting::at(localTime(calendar, 7, 0), utc), RoomLighting::night());
  // On the morning the clocks go forward, 06:15 is still a quarter into the dawn.
  const auto springMorning = calendar.instant(LocalDateTime{2024, 3, 31, 6, 15, 0, 0});
  // That night the clock jumps from 2:00 to 3:00, so 6:15 comes only five and a quarter hours
  // after midnight. Counting elapsed seconds since midnight would land on 5:15 and give night.
  ASSERT_TRUE(springMorning.has_value());
  expectLighting(RoomLighting::at(*springMorning, calendar), Phase::night, {0.49, 0.52, 0.745}, 0.75, "31 March 6:15");
  EXPECT_EQ(RoomLighting::at(*springMorning - 3600, calendar), RoomLighting::night());  // 05:15 local
  // An instant without local fields counts as midnight.
  EXPECT_EQ(RoomLighting::at(std::numeric_limits<double>::quiet_NaN(), calendar), RoomLighting::night());
}

TEST(RoomLightChoice, NamesTitlesAndOrder) {
  const auto all = RoomLightChoice::allCases();
  const char* names[] = {"day", "sunset", "night", "auto"};
  const char* titles[] = {"Day", "Sunset", "Night", "Auto"};
  // The bound comes from allCases, so both arrays above must have an entry for each choice it
  // returns, in the same order.
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].name(), names[i]);
    EXPECT_EQ(all[i].title(), titles[i]);
    EXPECT_EQ(RoomLightChoice::named(std::string_view(names[i])), all[i]);
  }
  // No name, wrong capitals and an unknown word all end in the automatic choice, so a bad stored
  // setting never fails to load.
  EXPECT_TRUE(RoomLightChoice::named(std::nullopt).isAutomatic());
  EXPECT_TRUE(RoomLightChoice::named(std::string_view("Auto")).isAutomatic());
  EXPECT_TRUE(RoomLightChoice::named(std::string_view("dusk")).isAutomatic());
  EXPECT_EQ(RoomLightChoice::named(std::string_view("sunset")), RoomLightChoice::fixed(Phase::sunset));
  // The automatic choice is the one without a phase, which is why an empty optional builds it.
  EXPECT_EQ(RoomLightChoice(std::nullopt), RoomLightChoice::automatic());
  EXPECT_EQ(RoomLightChoice(Phase::night).phase(), Phase::night);
}

TEST(RoomLightChoice, ForcedPhaseThenChoiceThenClock) {
  const Calendar calendar = berlin();
  const Time noon = localTime(calendar, 12, 0);
  const Time midnight = localTime(calendar, 0, 0);
  // The loop covers the automatic choice too: at noon it would give day, yet the forced night
  // wins.
  for (const RoomLightChoice& choice : RoomLightChoice::allCases()) {
    EXPECT_EQ(choice.lighting(noon, calendar, Phase::night), RoomLighting::night()) << choice.name();
  }
  // Midnight is used because the clock alone would give night there; day can only come from the
  // choice.
  EXPECT_EQ(RoomLightChoice::fixed(Phase::day).lighting(midnight, calendar, std::nullopt), RoomLighting::day());
  EXPECT_EQ(RoomLightChoice::automatic().lighting(midnight, calendar, std::nullopt), RoomLighting::night());
  EXPECT_EQ(RoomLightChoice::automatic().lighting(noon, calendar, std::nullopt), RoomLighting::day());
  // heldPhase follows the same order of precedence without looking at the time. An empty result
  // means that nothing holds the light and the clock decides.
  EXPECT_EQ(RoomLightChoice::heldPhase(std::nullopt, RoomLightChoice::automatic()), std::nullopt);
  EXPECT_EQ(RoomLightChoice::heldPhase(std::nullopt, RoomLightChoice::fixed(Phase::sunset)), Phase::sunset);
  EXPECT_EQ(RoomLightChoice::heldPhase(Phase::day, RoomLightChoice::fixed(Phase::sunset)), Phase::day);
}

}  // namespace roomLightingTests
}  // namespace
}  // namespace vessamire
