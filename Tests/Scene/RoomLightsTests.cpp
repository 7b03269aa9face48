/*
 * Checks the lights that pieces give off: the table that describes them, their mirrored form,
 * their strength under the room's lighting and their movement over time. A light is looked up by
 * piece id; its motion, or bulbMotion for one bulb on a string, yields a LightMotion, a loop of
 * levels spaced by a fixed step. The level at a given time is interpolated from that loop, or is
 * one still value when movement is turned off. Exact numbers are pinned so that a light moves the
 * same way on each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Scene/RoomLights.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomLightsTests {

using Kind = RoomLight::Kind;

const RoomLight& lightOf(std::string_view pieceID) {
  const RoomLight* light = RoomLights::light(pieceID);
  EXPECT_NE(light, nullptr) << pieceID;
  // The helper returns a reference, so a missing light needs an object that outlives the call; the
  // failure has been recorded by then.
  static const RoomLight none;
  return light ? *light : none;
}

TEST(RoomLights, Table) {
  const auto& all = RoomLights::all();
  ASSERT_EQ(all.size(), 7u);
  const char* ids[] = {"lantern", "paper-lantern", "candles", "floor-lamp", "wood-stove", "string-lights", "laptop"};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].pieceID, ids[i]);
    // Comparing addresses shows that a lookup hands out the table's own entry and not a copy, and
    // that the table stays in place between calls.
    EXPECT_EQ(RoomLights::light(ids[i]), &all[i]);
  }
  const RoomLight& laptop = lightOf("laptop");
  EXPECT_EQ(laptop.kind, Kind::screen);
  EXPECT_EQ(laptop.origin, (Point{0.37, 0.62}));
  EXPECT_EQ(laptop.pool, std::nullopt);
  EXPECT_EQ(RoomLights::light("sofa"), nullptr);
  EXPECT_EQ(lightOf("lantern").colour(), (RoomLight::Colour{255, 176, 92}));
  EXPECT_EQ(laptop.colour(), (RoomLight::Colour{132, 186, 255}));
  EXPECT_EQ(lightOf("wood-stove").colour(), (RoomLight::Colour{255, 142, 64}));

  const RoomLight& strings = lightOf("string-lights");
  ASSERT_EQ(strings.bulbs.size(), 9u);
  // Bulbs are stored as fractions of the picture: 5.5 / 88 = 0.0625 across. The vertical part is
  // subtracted from 1, so 51.5 / 112 becomes about 0.54.
  EXPECT_EQ(strings.bulbs.front(), (Point{5.5 / 88, 1 - 51.5 / 112}));
  EXPECT_EQ(strings.bulbs.back(), (Point{77.5 / 88, 1 - 18.5 / 112}));
}

TEST(RoomLights, MirroredLight) {
  const RoomLight stove = lightOf("wood-stove").mirrored();
  // Mirroring turns x into 1 - x, here 0.34 into 0.66.
  EXPECT_EQ(stove.origin, (Point{1 - 0.34, 0.4}));
  ASSERT_TRUE(stove.pool.has_value());
  EXPECT_EQ(stove.pool->offset, (Point{34, -14}));
  EXPECT_EQ(stove.pool->size, (Size{124, 62}));
  EXPECT_EQ(stove.halo, (Size{88, 60}));
  const RoomLight strings = lightOf("string-lights").mirrored();
  EXPECT_EQ(strings.pool, std::nullopt);
  // The bulbs keep their order in the list, so the first one is still first and only moves from
  // 0.0625 to 0.9375. Their heights don't change.
  EXPECT_EQ(strings.bulbs.front().x, 1 - 5.5 / 88);
  EXPECT_EQ(strings.origin, (Point{1 - 0.47, 0.68}));
  EXPECT_EQ(strings.bulbs.back().y, lightOf("string-lights").bulbs.back().y);
}

TEST(RoomLights, StrengthFollowsTheRoomLight) {
  // Strength is the glow raised to 0.75, with 0.3 as the lowest value here: day has glow 0 and
  // would otherwise give no light at all. Sunset gives 0.45 to the power 0.75, about 0.549.
  EXPECT_EQ(RoomLights::strength(RoomLighting::day()), 0.3);
  EXPECT_EQ(RoomLights::strength(RoomLighting::night()), 1.0);
  EXPECT_EQ(RoomLights::strength(RoomLighting::sunset()), std::pow(0.45, 0.75));
  EXPECT_NEAR(RoomLights::strength(RoomLighting::sunset()), 0.549, 0.001);
}

TEST(LightMotion, ConstructionAndMeasures) {
  // Out-of-range input is corrected, not refused: levels and the still value go into 0 to 1, and a
  // step of 0.1 is raised to the fastest one allowed.
  const LightMotion clamped({-0.5, 0.4, 1.5}, 0.1, 2);
  EXPECT_EQ(clamped.levels, (std::vector<double>{0, 0.4, 1}));
  EXPECT_EQ(clamped.step, LightMotion::fastestStep);
  EXPECT_EQ(clamped.still, 1);
  // An empty list becomes a single full level, so later code has at least one level to read.
  EXPECT_EQ(LightMotion({}, 1, 0.5).levels, std::vector<double>{1.0});
  EXPECT_EQ(LightMotion({0.5}, std::numeric_limits<double>::quiet_NaN(), 0.5).step, LightMotion::fastestStep);
  const LightMotion steady = LightMotion::steady(0.7);
  EXPECT_EQ(steady, LightMotion({0.7}, 1, 0.7));
  // A single level gives the same value at any time, negative times included.
  for (double t : {-3.0, 0.0, 0.25, 1e9}) EXPECT_EQ(steady.level(t, false), 0.7);
  EXPECT_EQ(LightMotion({0.2, 0.6, 0.5}, 1, 0.5).largestStepChange(), 0.39999999999999997);
  // The loop closes on itself, so the jump from the last level back to the first counts: 0.5 to
  // 0.9 is 0.4, more than the 0.1 and 0.3 inside the list.
  EXPECT_NEAR(LightMotion({0.9, 0.8, 0.5}, 1, 0.5).largestStepChange(), 0.4, 1e-15);
  // Three levels at half a second each make a loop of 1.5 seconds, because the way back to the
  // first level takes a step as well.
  EXPECT_EQ(LightMotion({0.9, 0.8, 0.5}, 0.5, 0.5).duration(), 1.5);
  EXPECT_EQ(LightMotion({0.9, 0.8, 0.5}, 0.5, 0.5).lowest(), 0.5);
  EXPECT_EQ(LightMotion({0.9, 0.8, 0.5}, 0.5, 0.5).highest(), 0.9);
}

TEST(LightMotion, GlidesBetweenLevels) {
  // The still value 0.9 lies outside both levels, so it can't be mistaken for an interpolated one.
  const LightMotion motion({0.2, 0.6}, 1, 0.9);
  struct Case {
    double time, level;
  };
  // The loop lasts two seconds: up from 0.2 to 0.6 in the first, back down in the second. Time
  // -0.5 wraps to 1.5 and gives 0.4, on the way down.
  for (const Case& c : {Case{0, 0.2}, Case{0.5, 0.4}, Case{1, 0.6}, Case{1.5, 0.4}, Case{2, 0.2}, Case{-0.5, 0.4}}) {
    EXPECT_NEAR(motion.level(c.time, false), c.level, 1e-15) << c.time;
    EXPECT_EQ(motion.level(c.time, true), 0.9) << c.time;
  }
  for (double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    // A time that is not finite has no place in the loop, so the still value is used even though
    // movement is on.
    EXPECT_EQ(motion.level(odd, false), 0.9);
  }
  // Adding the loop length 2 to -1e-300 gives exactly 2 in a double, one past the last position,
  // so the index must wrap once more.
  EXPECT_EQ(motion.level(-1e-300, false), 0.2);  // rounds onto the loop's end, which is its start
}

TEST(LightMotion, FlickerDrawnFromThePieceID) {
  EXPECT_EQ(fnv1a64("lantern"), 0xa08bf79c66c3594fULL);
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  SplitMix64 zero{0};
  EXPECT_EQ(zero.next(), 0xe220a8397b1dcdafULL);

  const LightMotion lantern = lightOf("lantern").motion();
  EXPECT_EQ(lantern.levels.size(), 16u);
  EXPECT_NEAR(lantern.levels.front(), 0.7077, 0.00005);
  // Compared without a tolerance: a change to the calculation that moves even the last digit shows
  // up here.
  EXPECT_EQ(lantern.step, 0.39140713416448913);
  EXPECT_EQ(lantern.still, 0.92);

  const LightMotion stove = lightOf("wood-stove").motion();
  EXPECT_EQ(stove.levels.size(), 14u);
  EXPECT_EQ(stove.step, 0.43553395925722393);

  const LightMotion laptop = lightOf("laptop").motion();
  EXPECT_EQ(laptop.levels.size(), 6u);
  EXPECT_EQ(laptop.step, 1.593928492723833);

  const LightMotion lamp = lightOf("floor-lamp").motion();
  EXPECT_EQ(lamp.levels.size(), 8u);
  EXPECT_EQ(lamp.step, 0.7);
  EXPECT_EQ(lamp.still, 0.965);

  const LightMotion strings = lightOf("string-lights").motion();
  // The string as a whole stays at full level; its movement lies in the single bulbs, which
  // bulbMotion describes.
  EXPECT_EQ(strings, LightMotion({1.0}, 1, 1));

  for (const RoomLight& light : RoomLights::all()) {
    const LightMotion motion = light.motion();
    // The small allowance covers rounding in the differences. The strict check after it keeps each
    // light clear of the general limit.
    EXPECT_LE(motion.largestStepChange(), 0.22 + 1e-12) << light.pieceID;
    EXPECT_LT(motion.largestStepChange(), LightMotion::largestChange) << light.pieceID;
    EXPECT_GE(motion.lowest(), 0.6) << light.pieceID;
    EXPECT_LE(motion.highest(), 1.0) << light.pieceID;
    // The still value has to lie within the range of the movement, so turning movement off never
    // shows a level the light could not reach.
    EXPECT_GE(motion.still, motion.lowest()) << light.pieceID;
    EXPECT_LE(motion.still, motion.highest()) << light.pieceID;
    EXPECT_EQ(motion, light.motion()) << light.pieceID;  // the same on every call
  }
  EXPECT_NE(lightOf("lantern").motion(), lightOf("paper-lantern").motion());
}

TEST(LightMotion, BulbsGlowAlongTheString) {
  const RoomLight& strings = lightOf("string-lights");
  // The loop rests at 0.56 and has one peak with a shoulder of 0.78 on each side. Bulb 0 peaks at
  // position 2 and bulb 8 at 18, two positions later per bulb, which makes the glow travel along
  // the string.
  std::vector<double> first(22, 0.56);
  first[1] = 0.78, first[2] = 1.0, first[3] = 0.78;
  EXPECT_EQ(strings.bulbMotion(0), LightMotion(first, 0.36, 0.8));
  const LightMotion last = strings.bulbMotion(8);
  ASSERT_EQ(last.levels.size(), 22u);
  EXPECT_EQ(last.levels[17], 0.78);
  EXPECT_EQ(last.levels[18], 1.0);
  EXPECT_EQ(last.levels[19], 0.78);
  // The index is clamped to the bulbs that exist, here 0 to 8, so -3 acts as 0 and 20 as 8.
  EXPECT_EQ(strings.bulbMotion(-3), strings.bulbMotion(0));
  EXPECT_EQ(strings.bulbMotion(20), strings.bulbMotion(8));
  EXPECT_EQ(strings.bulbMotion(std::numeric_limits<int64_t>::min()), strings.bulbMotion(0));

  const LightMotion lone = lightOf("lantern").bulbMotion(5);
  // The lantern's loop has six levels and its peak at position 2, like a first bulb, although
  // index 5 was asked for.
  EXPECT_EQ(lone.levels, (std::vector<double>{0.56, 0.78, 1.0, 0.78, 0.56, 0.56}));
}

}  // namespace roomLightsTests
}  // namespace
}  // namespace vessamire
