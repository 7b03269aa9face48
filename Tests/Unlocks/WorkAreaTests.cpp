/*
 * Checks where a work area puts the seat, the feet and the tray around a laptop on the room grid.
 * Each area is built from the laptop's placement, the grid size, the placed pieces and a set of
 * further covered tiles, and is then asked for the values it derives from them. The seat takes the
 * first free neighbouring tile in a fixed order of sides, and the tray has its own preferred spot
 * with a fallback. The expected points are written out as numbers, so a changed offset or order
 * has to be changed here too.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/WorkArea.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace workAreaTests {

using Layer = RoomPlacement::Layer;
using Point = WorkArea::Point;

// If two pieces shared an id, the first would be kept, as try_emplace does not overwrite.
WorkArea::Placements standardHome() {
  WorkArea::Placements placements;
  for (const Piece& piece : PieceCatalogue::standard().pieces) placements.try_emplace(piece.id, piece.placement);
  return placements;
}

const RoomPlacement standardLaptop{2, 2, Layer::object, Facing::frontLeft};

TEST(WorkArea, StandardRoom) {
  const WorkArea area(standardLaptop, {5, 5}, standardHome(), {{0, 3}, {0, 2}});
  EXPECT_EQ(area.seatSide, Facing::frontLeft);
  // Front left is one step up in y, from 2, 2 to 2, 3. The seat point below still lies within the
  // laptop's own tile; it is the feet, at y 3.1, that reach the seat tile.
  EXPECT_EQ(area.seatTile, (RoomTile{2, 3}));
  EXPECT_EQ(area.seat(), (Point{2.15, 2.75}));
  EXPECT_EQ(area.seatFacing(), Facing::frontRight);
  EXPECT_EQ(area.feet(), (Point{2.5, 3.1}));
  EXPECT_EQ(area.tray(), (Point{1.5, 2.98}));
  // The tray tile is the tray point with its fractions cut: 1.5, 2.98 lies in tile 1, 2.
  EXPECT_EQ(area.trayTile(), (RoomTile{1, 2}));
  EXPECT_FALSE(area.trayIsOnAPiece);
  EXPECT_TRUE(area.trayIsClear);
  EXPECT_EQ(area.tiles(), (std::set<RoomTile>{{2, 3}, {1, 2}}));
  EXPECT_EQ(RoomArrangement::standardCompanionTiles(), (std::set<RoomTile>{{2, 3}, {1, 2}}));
}

TEST(WorkArea, StandardRoomWithItsTilesCovered) {
  const WorkArea area(standardLaptop, {5, 5}, standardHome(), {{0, 3}, {0, 2}, {2, 3}, {1, 2}});
  // With no side free there is no seat tile, yet the seat side still falls back to the screen
  // side, so the seat's points remain defined.
  EXPECT_EQ(area.seatTile, std::nullopt);
  EXPECT_EQ(area.seatSide, Facing::frontLeft);
  // The preferred spot in tile 1, 2 is covered, so the tray moves to the middle of tile 4, 4. That
  // is the only tile in use, as there is no seat tile to add.
  EXPECT_EQ(area.tray(), (Point{4.5, 4.5}));
  EXPECT_TRUE(area.trayIsClear);
  EXPECT_FALSE(area.trayIsOnAPiece);
  EXPECT_EQ(area.tiles(), (std::set<RoomTile>{{4, 4}}));
}

TEST(WorkArea, LaptopWithoutFacingLooksFrontLeft) {
  const RoomPlacement unturned{2, 2, Layer::object, std::nullopt};
  const WorkArea area(unturned, {5, 5}, standardHome(), {{0, 3}, {0, 2}});
  EXPECT_EQ(area.screenSide(), Facing::frontLeft);
  EXPECT_EQ(area.seatTile, (RoomTile{2, 3}));
  EXPECT_EQ(area.tray(), (Point{1.5, 2.98}));
}

TEST(WorkArea, SeatSidesInOrder) {
  struct Case { const char* name; RoomPlacement laptop; WorkArea::Placements pieces; Facing side; std::optional<RoomTile> tile; };
  // The order is the screen side, its mirror, the quarter turn and that turn's mirror. For a
  // laptop at 2, 2 facing front left, that means trying 2, 3, then 3, 2, then 1, 2, then 2, 1. In
  // the footprint case the bed is placed at 4, 4 but also covers 0, 2, the front step of a laptop
  // at 0, 1, so the seat goes to 1, 1.
  const Case cases[] = {
      {"corner: front step leaves the grid, mirror next", {0, 4, Layer::object, Facing::frontLeft}, {}, Facing::frontRight, RoomTile{1, 4}},
      {"screen side free", {2, 2, Layer::object, Facing::backRight}, {}, Facing::backRight, RoomTile{2, 1}},
      {"quarter turn after the mirror", {2, 2, Layer::object, Facing::frontLeft},
       {{"a", {2, 3, Layer::object, {}}}, {"b", {3, 2, Layer::object, {}}}}, Facing::backLeft, RoomTile{1, 2}},
      {"quarter turn's mirror last", {2, 2, Layer::object, Facing::frontLeft},
       {{"a", {2, 3, Layer::object, {}}}, {"b", {3, 2, Layer::object, {}}}, {"c", {1, 2, Layer::object, {}}}}, Facing::backRight, RoomTile{2, 1}},
      {"floor and wall pieces never block", {2, 2, Layer::object, Facing::frontLeft},
       {{"mat", {2, 3, Layer::floor, {}}}, {"poster", {2, 3, Layer::wall, {}}}}, Facing::frontLeft, RoomTile{2, 3}},
      {"footprints block the tiles they cover", {0, 1, Layer::object, Facing::frontLeft},
       {{"bed", {4, 4, Layer::object, {}}}}, Facing::frontRight, RoomTile{1, 1}},
      {"the laptop's own entry is ignored", {2, 2, Layer::object, Facing::frontLeft},
       {{"laptop", {2, 3, Layer::object, {}}}}, Facing::frontLeft, RoomTile{2, 3}},
  };
  for (const auto& c : cases) {
    const WorkArea area(c.laptop, {5, 5}, c.pieces, {});
    EXPECT_EQ(area.seatSide, c.side) << c.name;
    EXPECT_EQ(area.seatTile, c.tile) << c.name;
  }
}

TEST(WorkArea, SeatAndFeetBySide) {
  struct Case { RoomPlacement laptop; Facing side; Point seat; Point feet; Facing seatFacing; };
  // The seat facing takes only the two front directions: a seat on a left side faces front right,
  // one on a right side front left. The back rows spell out their sums because the points are
  // compared as floating-point numbers, where a rounded literal could differ in the last bit.
  const Case cases[] = {
      {{1, 1, Layer::object, Facing::frontLeft}, Facing::frontLeft, {1.15, 1.75}, {1.5, 2.1}, Facing::frontRight},
      {{1, 1, Layer::object, Facing::frontRight}, Facing::frontRight, {1.75, 1.15}, {2.1, 1.5}, Facing::frontLeft},
      {{1, 1, Layer::object, Facing::backLeft}, Facing::backLeft, {1.0 + 1 - 0.9, 1.5}, {1.0 + 1 - 1.2, 1.5}, Facing::frontRight},
      {{1, 1, Layer::object, Facing::backRight}, Facing::backRight, {1.5, 1.0 + 1 - 0.9}, {1.5, 1.0 + 1 - 1.2}, Facing::frontLeft},
  };
  for (const auto& c : cases) {
    const WorkArea area(c.laptop, {5, 5}, {}, {});
    ASSERT_EQ(area.seatSide, c.side);
    EXPECT_EQ(area.seat(), c.seat);
    EXPECT_EQ(area.feet(), c.feet);
    EXPECT_EQ(area.seatFacing(), c.seatFacing);
  }
}

TEST(WorkArea, EmptyGridClampsTheFirstPreferredPoint) {
  const WorkArea area({0, 0, Layer::object, std::nullopt}, {0, 0}, {}, {});
  EXPECT_EQ(area.seatTile, std::nullopt);
  // No tile exists to search, so the tray is the preferred point pushed to the lower bound of 0.3
  // on both axes. It counts as neither clear nor off a piece, and its tile is left out of the set.
  EXPECT_EQ(area.tray(), (Point{0.3, 0.3}));
  EXPECT_FALSE(area.trayIsClear);
  EXPECT_TRUE(area.trayIsOnAPiece);
  EXPECT_EQ(area.tiles(), std::set<RoomTile>{});
}

TEST(WorkArea, LaptopFarOutsideTheGridStaysDefined) {
  constexpr int64_t far = std::numeric_limits<int64_t>::max();
  // Each laptop faces the side where one more step would overflow: x + 1 at the largest value, x -
  // 1 at the smallest. Signed overflow is undefined in C++, so the neighbour must be ruled out
  // without computing it.
  for (const RoomPlacement laptop : {RoomPlacement{far, far, Layer::object, Facing::frontRight},
                                     RoomPlacement{-far - 1, -far - 1, Layer::object, Facing::backLeft}}) {
    const WorkArea area(laptop, {5, 5}, standardHome(), {});
    EXPECT_EQ(area.seatTile, std::nullopt);
    // The tray still lands inside the grid, although the laptop it belongs to is far outside.
    EXPECT_TRUE(RoomGrid({5, 5}).contains(area.trayTile()));
    EXPECT_FALSE(area.trayIsOnAPiece);
  }
}

}  // namespace workAreaTests
}  // namespace
}  // namespace vessamire
