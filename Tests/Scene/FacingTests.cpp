/*
 * Checks the four facings, the choice of a drawn view for a wanted facing, and the orientation of
 * a sprite with its names and JSON form. A view falls back on mirroring and on swapping front and
 * back, so the table of directions is what the fallback order rests on. An orientation is either
 * none or one facing, and both are written as a single name.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "Scene/Facing.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace facingTests {

TEST(Facing, RawValuesAreKebabCase) {
  EXPECT_EQ(rawValue(Facing::frontRight), "front-right");
  EXPECT_EQ(enumFromRaw<Facing>("back-left"), Facing::backLeft);
  // Only the exact kebab-case spelling is read back; camel case and capitals give no value.
  EXPECT_EQ(enumFromRaw<Facing>("backLeft"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Facing>("Front-Left"), std::nullopt);
  // The order is checked as well as the contents.
  EXPECT_EQ(allCases<Facing>(), (std::array<Facing, 4>{Facing::frontLeft, Facing::frontRight, Facing::backLeft, Facing::backRight}));
}

TEST(Facing, TableOfDirections) {
  // In this table mirrored swaps left and right and keeps front or back, while turn swaps front
  // and back and keeps the side. Either one applied twice gives the start again. Facings that
  // differ in both have opposite steps, such as {0, 1} and {0, -1}.
  struct Row { Facing facing; bool front; bool left; Facing mirrored; Facing turn; FacingStep step; };
  const Row rows[] = {
      {Facing::frontLeft, true, true, Facing::frontRight, Facing::backLeft, {0, 1}},
      {Facing::frontRight, true, false, Facing::frontLeft, Facing::backRight, {1, 0}},
      {Facing::backLeft, false, true, Facing::backRight, Facing::frontLeft, {-1, 0}},
      {Facing::backRight, false, false, Facing::backLeft, Facing::frontRight, {0, -1}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(facing::isFront(row.facing), row.front);
    EXPECT_EQ(facing::pointsLeft(row.facing), row.left);
    EXPECT_EQ(facing::mirrored(row.facing), row.mirrored);
    EXPECT_EQ(facing::quarterTurn(row.facing), row.turn);
    EXPECT_EQ(facing::step(row.facing), row.step);
  }
}

TEST(Facing, ViewPicksTheFirstDrawnFallback) {
  // The order for backRight is itself, backLeft mirrored, frontRight as drawn, and last frontLeft
  // mirrored. Each call leaves out different ones to show a single rank, and with nothing drawn
  // there is no view.
  EXPECT_EQ(facing::view(Facing::backRight, {Facing::frontLeft}), (facing::View{Facing::frontLeft, true}));
  EXPECT_EQ(facing::view(Facing::backRight, {Facing::backLeft, Facing::backRight}), (facing::View{Facing::backRight, false}));
  EXPECT_EQ(facing::view(Facing::backRight, {Facing::backLeft, Facing::frontRight}), (facing::View{Facing::backLeft, true}));
  EXPECT_EQ(facing::view(Facing::backRight, {Facing::frontRight}), (facing::View{Facing::frontRight, false}));
  EXPECT_EQ(facing::view(Facing::backRight, {}), std::nullopt);
}

TEST(SpriteOrientation, NamesMirroringAndJSON) {
  EXPECT_FALSE(SpriteOrientation::none().isMirrored(Facing::frontLeft));
  // Only the side counts: art that points right is mirrored for backLeft and left alone for
  // backRight, although both of those are back views. Without a wanted facing nothing is mirrored.
  EXPECT_TRUE(SpriteOrientation::facing(Facing::frontRight).isMirrored(Facing::backLeft));
  EXPECT_FALSE(SpriteOrientation::facing(Facing::frontRight).isMirrored(Facing::backRight));
  EXPECT_FALSE(SpriteOrientation::facing(Facing::frontRight).isMirrored(std::nullopt));
  // One drawing serves its own facing and the mirrored one, but not the two back views.
  EXPECT_EQ(SpriteOrientation::facing(Facing::frontRight).shows(), (std::set<Facing>{Facing::frontRight, Facing::frontLeft}));
  EXPECT_TRUE(SpriteOrientation::none().shows().empty());
  EXPECT_EQ(SpriteOrientation::fromName("none"), SpriteOrientation::none());
  EXPECT_EQ(SpriteOrientation::fromName("front-right"), SpriteOrientation::facing(Facing::frontRight));
  EXPECT_EQ(SpriteOrientation::fromName("sideways"), std::nullopt);
  EXPECT_NE(SpriteOrientation::none(), SpriteOrientation::facing(Facing::frontLeft));

  EXPECT_EQ(json::encode(SpriteOrientation::facing(Facing::backLeft)), Json("back-left"));
  EXPECT_EQ(*json::decode<SpriteOrientation>(Json("none")), SpriteOrientation::none());
  const auto bad = json::decode<SpriteOrientation>(Json("up"));
  // Asserted first because the error may be read only when there is no value.
  ASSERT_FALSE(bad.hasValue());
  EXPECT_EQ(bad.error().kind, DecodeError::Kind::dataCorrupted);
  // The message repeats the rejected name, so a bad entry can be found in its JSON.
  EXPECT_EQ(bad.error().description, "up is not a sprite orientation");
}

}  // namespace facingTests
}  // namespace
}  // namespace vessamire
