/*
 * Pins how pieces are placed in a room: the JSON form of a placement, its arithmetic on tiles, the
 * walls it belongs to, and the rules that depend on it. The helpers written and read carry
 * placements to and from text, so the stored format is checked character by character. Later tests
 * use the same placements to ask a grid what lies inside it, and roomCover which tiles are blocked
 * and how many pieces come before a given depth. Extreme coordinates recur throughout, because
 * files may hold them and the arithmetic must not overflow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Scene/RoomCover.h"
#include "Scene/RoomGrid.h"
#include "Scene/SceneWall.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomGridTests {

using Layer = RoomPlacement::Layer;
constexpr int64_t maxInt = std::numeric_limits<int64_t>::max();
constexpr int64_t minInt = std::numeric_limits<int64_t>::min();

// Keys come out in alphabetical order, and comparing whole strings fixes that order as part of the
// format.
std::string written(const RoomPlacement& placement) { return json::write(json::encode(placement)); }

Expected<RoomPlacement, DecodeError> read(std::string_view text) {
  auto parsed = json::parse(text);
  // A parse failure is recorded but does not stop the helper; decoding then goes on with a default
  // Json value.
  EXPECT_TRUE(parsed) << text;
  return json::decode<RoomPlacement>(parsed.value_or(Json()));
}

// An absent facing leaves its key out altogether instead of writing null.
TEST(RoomPlacement, WritesFacingOnlyWhenPresent) {
  EXPECT_EQ(written({1, 3, Layer::object, Facing::backLeft}), R"({"column":1,"facing":"back-left","layer":1,"row":3})");
  EXPECT_EQ(written({0, 2, Layer::wall, std::nullopt}), R"({"column":0,"layer":2,"row":2})");
  EXPECT_EQ(written({2, 2, Layer::floor, std::nullopt}), R"({"column":2,"layer":0,"row":2})");
}

// Only facing is forgiving. Null, a number, an object, an unknown word or wrong capitals lose the
// facing but keep the placement, while faults in the other fields refuse it, as the next test
// shows.
TEST(RoomPlacement, ReadsAnyUnusableFacingAsAbsent) {
  struct Case { const char* text; std::optional<Facing> facing; };
  const Case cases[] = {
      {R"({"column":2,"row":3,"layer":1})", std::nullopt},
      {R"({"column":2,"row":3,"layer":1,"facing":null})", std::nullopt},
      {R"({"column":2,"row":3,"layer":1,"facing":7})", std::nullopt},
      {R"({"column":2,"row":3,"layer":1,"facing":{"frontLeft":{}}})", std::nullopt},
      {R"({"column":2,"row":3,"layer":1,"facing":"sideways"})", std::nullopt},
      {R"({"column":2,"row":3,"layer":1,"facing":"Front-Left"})", std::nullopt},
      {R"({"column":2,"row":3,"layer":1,"facing":"front-left"})", Facing::frontLeft},
  };
  for (const auto& c : cases) {
    auto placement = read(c.text);
    ASSERT_TRUE(placement) << c.text;
    EXPECT_EQ(*placement, (RoomPlacement{2, 3, Layer::object, c.facing})) << c.text;
  }
}

TEST(RoomPlacement, RefusesLayersOutsideTheThree) {
  auto three = read(R"({"column":2,"row":3,"layer":3})");
  // Asserted, since error() is read right after and there is one only when decoding failed.
  ASSERT_FALSE(three);
  EXPECT_EQ(three.error().kind, DecodeError::Kind::dataCorrupted);
  EXPECT_EQ(three.error().description, "Cannot initialize Layer from invalid Int value 3");
  EXPECT_FALSE(read(R"({"column":2,"row":3,"layer":-1})"));
  // Fractions are refused, not rounded, and further down the boolean true is not taken as column
  // 1.
  EXPECT_FALSE(read(R"({"column":2,"row":3,"layer":1.5})"));
  EXPECT_FALSE(read(R"({"column":2,"row":3})"));
  EXPECT_FALSE(read(R"({"column":2,"layer":1})"));
  EXPECT_FALSE(read(R"({"column":true,"row":3,"layer":1})"));
}

TEST(RoomPlacement, KeepsExtremeCoordinatesFromFiles) {
  auto far = read(R"({"column":9223372036854775807,"row":-9223372036854775808,"layer":1})");
  ASSERT_TRUE(far);
  // The largest int64_t has no exact double, so this value survives only if integers are read
  // without passing through floating point.
  EXPECT_EQ(far->column, maxInt);
  EXPECT_EQ(far->row, minInt);
  EXPECT_EQ(written(*far), R"({"column":9223372036854775807,"layer":1,"row":-9223372036854775808})");
}

TEST(RoomPlacement, DepthAndStepsSaturate) {
  // Depth is column plus row, here 2 + 3 = 5. Sums past either end stop at that end, while the
  // largest plus the smallest fits and gives exactly -1.
  EXPECT_EQ((RoomPlacement{2, 3, Layer::object, {}}.depth()), 5);
  EXPECT_EQ((RoomPlacement{maxInt, 1, Layer::object, {}}.depth()), maxInt);
  EXPECT_EQ((RoomPlacement{minInt, -1, Layer::object, {}}.depth()), minInt);
  EXPECT_EQ((RoomPlacement{maxInt, minInt, Layer::object, {}}.depth()), -1);
  // A step to the front right adds one to the column; at the largest value it stays put instead of
  // wrapping to a negative column. The other directions are column - 1 for back left, row + 1 for
  // front left and row - 1 for back right.
  EXPECT_EQ(stepped({maxInt, 0}, Facing::frontRight), (RoomTile{maxInt, 0}));
  EXPECT_EQ(stepped({0, minInt}, Facing::backRight), (RoomTile{0, minInt}));
  EXPECT_EQ(stepped({2, 2}, Facing::frontLeft), (RoomTile{2, 3}));
  EXPECT_EQ(stepped({2, 2}, Facing::backLeft), (RoomTile{1, 2}));
  EXPECT_FALSE((RoomGrid{5, 5}.contains(stepped({maxInt, 4}, Facing::frontRight))));
}

// Column 0 means the left wall, even in the corner at 0, 0, and row 0 in another column means the
// right one. On the wall layer the stored facing is overruled by the wall's own; elsewhere it is
// returned as stored, absent included.
TEST(RoomPlacement, WallPiecesLookTheWayTheirWallDoes) {
  struct Case { RoomPlacement placement; std::optional<SceneWall> wall; std::optional<Facing> asked; };
  const Case cases[] = {
      {{0, 0, Layer::wall, Facing::backLeft}, SceneWall::left, Facing::frontRight},
      {{3, 0, Layer::wall, Facing::frontRight}, SceneWall::right, Facing::frontLeft},
      {{0, 3, Layer::wall, std::nullopt}, SceneWall::left, Facing::frontRight},
      {{2, 2, Layer::object, Facing::backRight}, std::nullopt, Facing::backRight},
      {{2, 2, Layer::floor, std::nullopt}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.placement.wall(), c.wall);
    EXPECT_EQ(c.placement.askedFacing(), c.asked);
  }
  EXPECT_EQ(sceneWall::facing(SceneWall::left), Facing::frontRight);
  EXPECT_EQ(sceneWall::facing(SceneWall::right), Facing::frontLeft);
  // A span from 10 to 14 mirrored about zero runs from -14 to -10, so the new left edge is -(10 +
  // 4).
  EXPECT_EQ(sceneLayout::mirroredLeft(10, 4), -14);
}

TEST(RoomPlacement, CellDropsOnlyTheFacing) {
  const RoomPlacement turned{1, 2, Layer::object, Facing::backLeft};
  EXPECT_EQ(turned.cell(), (RoomPlacement{1, 2, Layer::object, std::nullopt}));
  EXPECT_NE(turned, turned.cell());
  // Equal placements must hash alike, or lookups in unordered containers would miss.
  EXPECT_EQ(std::hash<RoomPlacement>{}(turned.cell()), std::hash<RoomPlacement>{}(RoomPlacement{1, 2, Layer::object, {}}));
  EXPECT_TRUE((RoomPlacement{0, 4, Layer::object, {}}.isAgainstWall()));
  EXPECT_FALSE((RoomPlacement{1, 4, Layer::object, {}}.isAgainstWall()));
}

// The raw values are floor 0, object 1 and wall 2, but walls sort before objects. Ordering by raw
// value would therefore be wrong, and renumbering would break stored files.
TEST(RoomPlacement, LayersSortFloorWallObject) {
  std::vector<Layer> layers = {Layer::object, Layer::wall, Layer::floor};
  std::sort(layers.begin(), layers.end());
  EXPECT_EQ(layers, (std::vector<Layer>{Layer::floor, Layer::wall, Layer::object}));
  EXPECT_EQ(RoomPlacement::layerFromRaw(1), Layer::object);
  EXPECT_EQ(RoomPlacement::layerFromRaw(3), std::nullopt);
}

TEST(RoomGrid, ContainsOnlyTilesInside) {
  const RoomGrid grid{5, 5};
  // Rows and columns count from 0, so in a grid of five the last valid index is 4 and 5 is already
  // outside.
  EXPECT_FALSE(grid.contains(RoomPlacement{-1, 0, Layer::object, {}}));
  EXPECT_FALSE(grid.contains(RoomPlacement{5, 0, Layer::object, {}}));
  EXPECT_FALSE(grid.contains(RoomPlacement{0, 5, Layer::object, {}}));
  EXPECT_TRUE(grid.contains(RoomPlacement{4, 4, Layer::wall, Facing::backLeft}));
  EXPECT_EQ(json::write(json::encode(grid)), R"({"columns":5,"rows":5})");
  EXPECT_FALSE(json::decode<RoomGrid>(*json::parse(R"({"columns":5})")));
}

TEST(RoomCover, BlockedTilesComeFromStandingPieces) {
  // The same placement is used for the piece and for the room item, so the two can't disagree in
  // these cases.
  auto item = [](std::string id, RoomPlacement placement) { return RoomItem{Piece{std::move(id), "", {}, SpriteOrientation::none(), placement}, placement}; };
  // Blocked tiles need not include the tile of the placement itself: a bed at 4, 4 blocks 0, 2 and
  // 0, 3.
  EXPECT_EQ(roomCover::blocked({item("bed", {4, 4, Layer::object, {}})}), (std::set<RoomTile>{{0, 2}, {0, 3}}));
  // Floor and wall pieces block nothing, whatever tile they are on.
  EXPECT_EQ(roomCover::blocked({item("mat", {2, 2, Layer::floor, {}}), item("poster", {0, 2, Layer::wall, {}})}), std::set<RoomTile>{});
  EXPECT_EQ(roomCover::blocked({item("armchair", {2, 1, Layer::object, {}}), item("mystical-pet", {1, 4, Layer::object, {}})}),
            (std::set<RoomTile>{{2, 1}, {0, 3}}));
  EXPECT_TRUE(roomCover::tall().count("wood-stove"));
  EXPECT_FALSE(roomCover::tall().count("bed"));
}

TEST(RoomCover, PiecesBehindStopsAtTheFirstStandingPieceInFront) {
  // In list order the depths are 8, 1, 3 and 6. The first piece lies on the floor and is counted
  // in spite of its depth.
  const std::vector<RoomPlacement> list = {
      {4, 4, Layer::floor, {}}, {0, 1, Layer::object, {}}, {1, 2, Layer::wall, {}}, {3, 3, Layer::object, {}}};
  EXPECT_EQ(roomCover::piecesBehind(3, {}), 0u);
  EXPECT_EQ(roomCover::piecesBehind(0, list), 1u);
  // At depth 2 the floor piece and the object of depth 1 count, then the wall piece of depth 3
  // ends the count. Nothing after the stopping piece is looked at, so the list has to be in
  // drawing order.
  EXPECT_EQ(roomCover::piecesBehind(2, list), 2u);
  EXPECT_EQ(roomCover::piecesBehind(4, list), 3u);
  EXPECT_EQ(roomCover::piecesBehind(7, list), 4u);
  // With NaN the count ends at the first piece off the floor, as it does at depth 0.
  EXPECT_EQ(roomCover::piecesBehind(std::nan(""), list), 1u);
  // The piece's depth saturates at the largest integer, which is still below 1e30; an overflowing
  // sum could have come out negative.
  EXPECT_EQ(roomCover::piecesBehind(1e30, {{maxInt, maxInt, Layer::object, {}}}), 1u);
}

}  // namespace roomGridTests
}  // namespace
}  // namespace vessamire
