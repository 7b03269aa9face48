/*
 * Checks where the resident goes in the room, which pose it takes there and how long the walk
 * lasts. Tables build a small floor, ask ResidentPlace for a spot and compare the answer with one
 * written out by hand. The choices form a chain: the seat falls back from piece to piece and then
 * to a floor tile, while the mood and the tea flag pick between desk, seat and bedside. The pose
 * depends on the spot reached, and what is shown depends on that pose and the floor. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Resident/ResidentPlace.h"
#include "SpotPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace residentPlaceTests {

using Layer = RoomPlacement::Layer;
using Spot = CompanionSpot;
using Floor = CompanionFloor;
using Pose = AgentCompanionPose;

// Places just the given pieces, so a test controls which tiles are taken. The 5 by 5 default grid
// leaves room around the front tile; smaller grids force the fallbacks.
Floor floorWith(Floor::Placements placements, std::set<RoomTile> kept = {}, RoomGrid grid = {5, 5}) {
  return Floor(grid, std::move(placements), std::move(kept));
}

// The fourth field stays empty and the last one false, as the expected spots need nothing else
// there.
Spot spotAt(std::string id, double column, double row, Spot::PieceIDs required, std::optional<Facing> facing) {
  return Spot{std::move(id), column, row, {}, std::move(required), facing, false};
}

// The preference runs cushion, beanbag, armchair, then the front. Each row drops the best piece
// left, so a swapped order fails at once. A plant and a laptop offer no seat and end at the front
// like an empty room.
TEST(ResidentPlace, SeatsOnTheStandardFloorInOrderOfPreference) {
  struct Case { Spot::PieceIDs unlocked; Spot seat; };
  const Case table[] = {
      {{"floor-cushion", "beanbag", "armchair"}, ResidentPlace::seat()},
      {{"beanbag", "armchair"}, spotAt("beanbag", 3.4, 1.6, {"beanbag"}, Facing::frontLeft)},
      {{"armchair"}, spotAt("armchair", 4.4, 0.6, {"armchair"}, Facing::frontLeft)},
      {{}, Spot::front()},
      {{"plant", "laptop"}, Spot::front()},
  };
  for (const Case& c : table) {
    const Spot seat = ResidentPlace::seat(Floor::standard(c.unlocked));
    EXPECT_EQ(seat, c.seat) << c.seat.id;
    EXPECT_DOUBLE_EQ(seat.column, c.seat.column) << c.seat.id;
    EXPECT_DOUBLE_EQ(seat.row, c.seat.row) << c.seat.id;
  }
  EXPECT_EQ(ResidentPlace::seat(), spotAt("seat", 3.4, 3.6, {"floor-cushion"}, Facing::frontLeft));
}

// The seat keeps its offset inside the tile, 0.4 along the column and 0.6 along the row. Moving
// the cushion to (1, 4) therefore gives (1.4, 4.6), which is 2 columns less and 1 row more than
// the standard seat.
TEST(ResidentPlace, TheCushionSeatFollowsTheCushion) {
  const Floor moved = floorWith({{"floor-cushion", {1, 4, Layer::object, std::nullopt}}});
  const Spot seat = ResidentPlace::seat(moved);
  EXPECT_EQ(seat.id, "seat");
  EXPECT_DOUBLE_EQ(seat.column, 3.4 - 2);
  EXPECT_DOUBLE_EQ(seat.row, 3.6 + 1);
}

// A seat needs a piece on the object layer that does not face back. A piece without a facing
// counts as frontLeft, and the floor and wall layers give no seat even when the facing would do.
// The expected point is the tile plus (0.4, 0.6), so (2, 1) becomes (2.4, 1.6).
TEST(ResidentPlace, TurnedAwaySeatingGivesNoSeat) {
  struct Case { RoomPlacement placement; std::optional<Facing> facing; };
  const Case table[] = {
      {{2, 1, Layer::object, Facing::frontRight}, Facing::frontRight},
      {{2, 1, Layer::object, Facing::frontLeft}, Facing::frontLeft},
      {{2, 1, Layer::object, std::nullopt}, Facing::frontLeft},
      {{2, 1, Layer::object, Facing::backLeft}, std::nullopt},
      {{2, 1, Layer::object, Facing::backRight}, std::nullopt},
      {{2, 1, Layer::floor, std::nullopt}, std::nullopt},
      {{2, 1, Layer::wall, Facing::frontRight}, std::nullopt},
  };
  for (const char* piece : {"beanbag", "armchair"}) {
    for (const Case& c : table) {
      const auto seat = ResidentPlace::seatSpot(piece, floorWith({{piece, c.placement}}));
      if (!c.facing) {
        EXPECT_EQ(seat, std::nullopt) << piece;
        continue;
      }
      EXPECT_EQ(seat, spotAt(piece, 2.4, 1.6, {piece}, c.facing)) << piece;
    }
  }
  // A bed that is placed is still no seat, and a beanbag that is not placed gives none either.
  EXPECT_EQ(ResidentPlace::seatSpot("bed", Floor::standard({"bed"})), std::nullopt);
  EXPECT_EQ(ResidentPlace::seatSpot("beanbag", Floor::standard({"armchair"})), std::nullopt);
  // A turned-away beanbag hands the seat on to the armchair.
  const Floor floor = floorWith({{"beanbag", {3, 1, Layer::object, Facing::backRight}},
                                 {"armchair", {4, 0, Layer::object, Facing::frontRight}}});
  EXPECT_EQ(ResidentPlace::seat(floor), spotAt("armchair", 4.4, 0.6, {"armchair"}, Facing::frontRight));
}

// The distances in the table fit a measure taken on the slanted picture, with the front in the
// middle of (2, 3). A step along one axis counts 1 across and 0.5 down, giving √1.25 for (2, 2). A
// step back on both axes cancels across and adds up down, giving 1 for (1, 2). Plain grid distance
// would rank these tiles the other way round.
TEST(ResidentPlace, FloorFallbackNearestTheFront) {
  const RoomPlacement at23{2, 3, Layer::object, std::nullopt};
  const RoomPlacement at12{1, 2, Layer::object, std::nullopt};
  struct Case { Floor floor; Spot seat; };
  const Case table[] = {
      // (1, 2) and (3, 4) are both 1 from the front: the smaller row wins.
      {floorWith({{"plant", at23}}), spotAt("floor", 1.5, 2.5, {}, std::nullopt)},
      {floorWith({{"plant", at23}, {"lantern", at12}}), spotAt("floor", 3.5, 4.5, {}, std::nullopt)},
      // Kept tiles are not free either; four tiles lie √1.25 away, (2, 2) first.
      {floorWith({{"plant", at23}, {"lantern", at12}}, {{3, 4}}), spotAt("floor", 2.5, 2.5, {}, std::nullopt)},
      // The front tile outside the grid.
      {floorWith({}, {}, {2, 2}), spotAt("floor", 1.5, 1.5, {}, std::nullopt)},
      // No free tile at all.
      {floorWith({{"plant", {0, 0, Layer::object, std::nullopt}}}, {}, {1, 1}), Spot::front()},
      // A piece on the floor layer stands nowhere.
      {floorWith({{"mat", {2, 3, Layer::floor, std::nullopt}}}), Spot::front()},
  };
  for (const Case& c : table) EXPECT_EQ(ResidentPlace::seat(c.floor), c.seat);
}

// Without a bed there is no bedside at all, whereas a bed with a blocked bedside starts a search
// for a free tile. The two cases must stay apart, because only the second may return a moved spot.
TEST(ResidentPlace, BedsideFollowsTheBedOrTheNearestFreeTile) {
  EXPECT_EQ(ResidentPlace::bedside(Floor::standard({"laptop"})), std::nullopt);
  EXPECT_EQ(ResidentPlace::bedside(Floor::standard({"bed"})), Spot::bedside());

  // Something stands on the bedside tile (1, 2): the nearest free tile within
  // 2.5 keeps the spot's id and facing.
  const Floor crowded = floorWith({{"bed", {1, 3, Layer::object, std::nullopt}}, {"plant", {1, 2, Layer::object, std::nullopt}}},
                                  Floor::standardKept());
  // (0, 1) lies about 0.76 from the bedside point, (1, 1) about 0.93.
  EXPECT_EQ(ResidentPlace::bedside(crowded), spotAt("bedside", 0.5, 1.5, {}, Facing::frontRight));

  // Nothing free within 2.5: asleep falls back to the desk.
  std::set<RoomTile> everything;
  // Marks all six tiles of the 2 by 3 grid as kept, so the search has nothing to pick from.
  for (int64_t c = 0; c < 2; ++c)
    for (int64_t r = 0; r < 3; ++r) everything.insert({c, r});
  const Floor full = floorWith({{"bed", {1, 3, Layer::object, std::nullopt}}, {"plant", {1, 2, Layer::object, std::nullopt}}},
                               everything, {2, 3});
  EXPECT_EQ(ResidentPlace::bedside(full), std::nullopt);
  EXPECT_EQ(ResidentPlace::spot(ResidentMood::asleep, full, false), Spot::laptop());
}

// Tea goes before the mood: even asleep and atWork move to the seat. The cushion is left out of
// the unlocked pieces, which makes the beanbag the expected seat and shows that the seat is really
// looked up.
TEST(ResidentPlace, SpotForEachMood) {
  const Spot::PieceIDs unlocked = {"laptop", "bed", "beanbag"};
  const Spot beanbag = spotAt("beanbag", 3.4, 1.6, {"beanbag"}, Facing::frontLeft);
  struct Case { ResidentMood mood; bool atTea; Spot spot; };
  const Case table[] = {
      {ResidentMood::alert, false, Spot::laptop()},   {ResidentMood::atWork, false, Spot::laptop()},
      {ResidentMood::atRest, false, beanbag},         {ResidentMood::asleep, false, Spot::bedside()},
      {ResidentMood::alert, true, beanbag},           {ResidentMood::atWork, true, beanbag},
      {ResidentMood::asleep, true, beanbag},
  };
  for (const Case& c : table) EXPECT_EQ(ResidentPlace::spot(c.mood, unlocked, c.atTea), c.spot) << rawValue(c.mood);
  // Without a bed, asleep is at the desk; without a laptop the desk is the named spot.
  EXPECT_EQ(ResidentPlace::spot(ResidentMood::asleep, Spot::PieceIDs{}, false), Spot::laptop());
  // The desk does not depend on the laptop being placed, so a caller gets a spot even on an empty
  // floor.
  EXPECT_EQ(ResidentPlace::desk(floorWith({})), Spot::laptop());
}

// The work pose needs the laptop spot and the sleep pose needs the bedside; elsewhere those moods
// give idle. The happy pose goes with alert at any spot in the table, and tea turns both happy and
// sleep into idle.
TEST(ResidentPlace, PosesAndWhatIsShown) {
  const Spot floorSpot = spotAt("floor", 1.5, 2.5, {}, std::nullopt);
  struct Case { ResidentMood mood; Spot spot; bool atTea; Pose pose; };
  const Case table[] = {
      {ResidentMood::alert, floorSpot, false, Pose::happy},       {ResidentMood::asleep, floorSpot, false, Pose::idle},
      {ResidentMood::atWork, floorSpot, false, Pose::idle},       {ResidentMood::alert, floorSpot, true, Pose::idle},
      {ResidentMood::alert, Spot::front(), false, Pose::happy},   {ResidentMood::atRest, ResidentPlace::seat(), false, Pose::idle},
      {ResidentMood::alert, Spot::laptop(), false, Pose::happy},  {ResidentMood::atWork, Spot::laptop(), false, Pose::work},
      {ResidentMood::atRest, Spot::laptop(), false, Pose::idle},  {ResidentMood::asleep, Spot::bedside(), false, Pose::sleep},
      {ResidentMood::asleep, Spot::bedside(), true, Pose::idle},
  };
  for (const Case& c : table) {
    EXPECT_EQ(ResidentPlace::pose(c.mood, c.spot, c.atTea), c.pose) << rawValue(c.mood) << " at " << c.spot.id;
  }
  const Floor withLaptop = Floor::standard({"laptop"});
  const Floor without = Floor::standard({});
  // Work turns into idle only when all three hold: the pose is work, the spot is the laptop's and
  // the laptop is on the floor. The next three checks each break one of these and get the pose
  // back unchanged.
  EXPECT_EQ(ResidentPlace::shown(Pose::work, Spot::laptop(), withLaptop), Pose::idle);
  EXPECT_EQ(ResidentPlace::shown(Pose::work, Spot::laptop(), without), Pose::work);
  EXPECT_EQ(ResidentPlace::shown(Pose::happy, Spot::laptop(), withLaptop), Pose::happy);
  EXPECT_EQ(ResidentPlace::shown(Pose::work, Spot::front(), withLaptop), Pose::work);
}

// The beanbag and armchair rows leave the required pieces empty, so the answer has to come from
// the spot's id. The bedside names no piece although it exists only with a bed.
TEST(ResidentPlace, PieceOfASpot) {
  struct Case { Spot spot; std::optional<std::string> piece; };
  const Case table[] = {
      {Spot::laptop(), "laptop"},
      {ResidentPlace::seat(), "floor-cushion"},
      {spotAt("beanbag", 0, 0, {}, std::nullopt), "beanbag"},
      {spotAt("armchair", 0, 0, {}, std::nullopt), "armchair"},
      {Spot::front(), std::nullopt},
      {Spot::bedside(), std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(ResidentPlace::piece(c.spot), c.piece) << c.spot.id;
}

// The time is the distance divided by 36, held between 0.45 and 1.6 seconds: 18 gives 0.5, while
// 100 would give about 2.78 and is cut to 1.6. NaN compares false with both bounds, so a plain
// clamp would pass it on; it has to end at the lower bound.
TEST(ResidentPlace, WalkTime) {
  struct Case { double distance; double seconds; };
  const Case table[] = {{0, 0.45}, {36, 1}, {100, 1.6}, {18, 0.5}, {-5, 0.45}, {NAN, 0.45}, {INFINITY, 1.6}};
  for (const Case& c : table) EXPECT_DOUBLE_EQ(ResidentPlace::walkTime(c.distance), c.seconds) << c.distance;
}

}  // namespace residentPlaceTests
}  // namespace
}  // namespace vessamire
