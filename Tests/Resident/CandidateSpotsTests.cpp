/*
 * Checks which spots RoomCompanions::spots offers for a status on a given floor, and in which
 * order. Floors are either set up by hand on a small grid or taken from the standard room, and the
 * answers are compared by id or by spot. The expected order is named spots by preference, then
 * single free tiles, then perches on low pieces, with spots hidden behind furniture moved to the
 * end. The status decides the preference and the direction in which the tiles are sorted, and the
 * corner spot is there whatever the floor holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "Resident/RoomCompanions.h"
#include "SpotPrinting.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace candidateSpotsTests {

using Layer = RoomPlacement::Layer;
using Spot = CompanionSpot;
using Floor = CompanionFloor;
using Tile = RoomTile;
using Status = AgentPanelStatus;

// No pieces and no kept tiles, so nothing is hidden, taken or reserved and the plain preference
// order shows.
Floor emptyFloor() { return Floor({5, 5}, Floor::Placements{}, {}); }

// Stops at the end of the list or at `count`, whichever comes first, so a list that is too short
// fails the comparison instead of being read past its end.
std::vector<std::string> ids(const std::vector<Spot>& spots, size_t count = SIZE_MAX) {
  std::vector<std::string> result;
  for (size_t i = 0; i < spots.size() && i < count; ++i) result.push_back(spots[i].id);
  return result;
}

// Perches count as single tiles here, whereas tileSpots leaves them out.
bool isSingleTile(const Spot& spot) { return spot.id.starts_with("tile-") || spot.id.starts_with("over-"); }

// Copies in the offered order, which sortedByDistanceTo relies on.
std::vector<Spot> tileSpots(const std::vector<Spot>& spots) {
  std::vector<Spot> result;
  std::copy_if(spots.begin(), spots.end(), std::back_inserter(result), [](const Spot& s) { return s.id.starts_with("tile-"); });
  return result;
}

// Equal distances are settled by row and then by column, so there is one right order for any set
// of tiles. An empty list counts as sorted.
bool sortedByDistanceTo(const std::vector<Spot>& spots, const Spot& target) {
  return std::is_sorted(spots.begin(), spots.end(), [&](const Spot& a, const Spot& b) {
    return std::make_tuple(a.distance(target), a.row, a.column) < std::make_tuple(b.distance(target), b.row, b.column);
  });
}

// Waiting and working companions get tiles from the front of the room backwards, idle ones from
// the back forwards, going by column plus row. Ties go to the lower row: tile-4-3 and tile-3-4
// both add up to 7, and row 3 comes first. tile-0-1 is missing from the idle list because the nook
// lies on it.
TEST(CandidateSpots, EmptyFloorByStatus) {
  struct Case { Status status; std::vector<std::string> first; };
  const Case cases[] = {
      {Status::waiting, {"right", "back", "nook", "front", "bedside", "corner", "tile-4-3", "tile-3-4", "tile-4-2",
                         "tile-3-3", "tile-2-4", "tile-4-1"}},
      {Status::idle, {"nook", "back", "right", "front", "bedside", "corner", "tile-0-0", "tile-1-0", "tile-2-0",
                      "tile-0-2", "tile-3-0", "tile-2-1"}},
      {Status::working, {"back", "right", "nook", "front", "bedside", "corner", "tile-4-3", "tile-3-4", "tile-4-2",
                         "tile-3-3", "tile-2-4", "tile-4-1"}},
  };
  for (const auto& c : cases) {
    const auto spots = RoomCompanions::spots(c.status, emptyFloor());
    // Compares only as many ids as the case lists; the total is checked separately below.
    EXPECT_EQ(ids(spots, c.first.size()), c.first) << agentPanelStatus::rawValue(c.status);
    // Every tile but the five under the named spots (corner shares right's).
    EXPECT_EQ(spots.size(), 6u + 20u) << agentPanelStatus::rawValue(c.status);
  }
}

TEST(CandidateSpots, TileSpotsAlongTheLeftWallFaceIntoTheRoom) {
  const auto spots = RoomCompanions::spots(Status::idle, emptyFloor());
  // Dereferences the result directly, so the id asked for has to be among the spots.
  const auto find = [&](std::string_view id) { return *std::find_if(spots.begin(), spots.end(), [&](const Spot& s) { return s.id == id; }); };
  EXPECT_EQ(find("tile-0-0").facing, Facing::frontRight);
  EXPECT_EQ(find("tile-1-0").facing, std::nullopt);
  EXPECT_EQ(find("tile-0-0").column, 0.5);
  EXPECT_EQ(find("tile-0-0").row, 0.5);
}

// An ended companion prefers the bedside while there is a bed, and the single tiles then follow by
// their distance from it.
TEST(CandidateSpots, EndedCompanionsGoToBed) {
  const auto spots = RoomCompanions::spots(Status::ended, Floor::standard({"bed"}));
  EXPECT_EQ(ids(spots, 6), (std::vector<std::string>{"bedside", "nook", "back", "right", "front", "corner"}));
  EXPECT_TRUE(sortedByDistanceTo(tileSpots(spots), Spot::bedside()));

  // The bed one column further: tiles sort by the distance to its new side.
  const RoomPlacement moved{2, 3, Layer::object, {}};
  const Floor floor({5, 5}, Floor::Placements{{"bed", moved}}, {});
  const auto followed = RoomCompanions::spots(Status::ended, floor);
  // The bedside shifts along with the bed from (1.3, 2.2) to (2.3, 2.2), which lies on tile (2,
  // 2), so that tile heads the list below. The dereference holds because the bed is on this floor.
  const Spot bedside = *floor.spot(Spot::bedside(), "bed");
  EXPECT_TRUE(sortedByDistanceTo(tileSpots(followed), bedside));
  EXPECT_EQ(tileSpots(followed).front().id, "tile-2-2");

  // Without a bed the bedside is least preferred of the named spots and the
  // back of the room comes first.
  const auto unmade = RoomCompanions::spots(Status::ended, emptyFloor());
  EXPECT_EQ(ids(unmade, 7), (std::vector<std::string>{"nook", "back", "right", "front", "bedside", "corner", "tile-0-0"}));
}

// Runs every status against an empty room, one with a desk and a bed, and one with every piece of
// the catalogue.
TEST(CandidateSpots, SingleTilesAvoidOfferedAndKeptTiles) {
  std::set<std::string> every;
  for (const Piece& piece : PieceCatalogue::standard().pieces) every.insert(piece.id);
  for (const auto& unlocked : {std::set<std::string>{}, std::set<std::string>{"laptop", "bed"}, every}) {
    const Floor floor = Floor::standard({unlocked.begin(), unlocked.end()});
    for (Status status : agentPanelStatus::allCases) {
      const auto spots = RoomCompanions::spots(status, floor);
      // Filled completely before any single tile is checked, because hidden named spots move to
      // the end and may come after the tiles they rule out.
      std::set<Tile> named;
      std::set<std::string> seen;
      for (const Spot& spot : spots) {
        EXPECT_TRUE(seen.insert(spot.id).second) << spot.id << " offered twice";
        if (!isSingleTile(spot)) named.insert(Floor::tile(spot));
      }
      for (const Spot& spot : spots) {
        if (!isSingleTile(spot)) continue;
        EXPECT_FALSE(named.count(Floor::tile(spot))) << spot.id;
        EXPECT_FALSE(floor.kept().count(Floor::tile(spot))) << spot.id;
      }
      EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [](const Spot& s) { return s == Spot::corner(); }));
    }
  }
}

// Right and corner share tile (4, 4), but only right gives way to the lantern there. The corner
// still claims the tile, so it is not offered a second time as a perch.
TEST(CandidateSpots, APieceOnTheCornerTileDropsRightButNotCorner) {
  const Floor floor({5, 5}, Floor::Placements{{"lantern", {4, 4, Layer::object, {}}}}, {});
  const auto spots = RoomCompanions::spots(Status::waiting, floor);
  EXPECT_EQ(ids(spots, 5), (std::vector<std::string>{"back", "nook", "front", "bedside", "corner"}));
  for (const Spot& spot : spots) EXPECT_NE(spot.id, "over-4-4");
}

TEST(CandidateSpots, PerchesOnLowPiecesComeAfterEveryFreeTile) {
  const Floor floor = Floor::standard({"laptop", "lantern", "plant", "bed", "floor-cushion"});
  const auto spots = RoomCompanions::spots(Status::idle, floor);
  const auto firstPerch = std::find_if(spots.begin(), spots.end(), [](const Spot& s) { return s.id.starts_with("over-"); });
  ASSERT_NE(firstPerch, spots.end());
  // Hidden tiles may come after the perches, since hidden spots go last of all; only a visible
  // tile after the first perch breaks the order.
  EXPECT_TRUE(std::none_of(firstPerch, spots.end(), [&](const Spot& s) { return s.id.starts_with("tile-") && !floor.isHidden(s); }));
  std::set<std::string> perches;
  for (const Spot& spot : spots) {
    if (spot.id.starts_with("over-")) perches.insert(spot.id);
  }
  // The lantern and the cushion are low; the plant is tall, the bed has a
  // footprint and the laptop is a desk: nothing to sit on.
  EXPECT_EQ(perches, (std::set<std::string>{"over-3-2", "over-3-3"}));
  // Pieces that offer no perch still take up their tile, so it must not turn up as a free one
  // either.
  for (const Spot& spot : spots) {
    EXPECT_FALSE(spot.id == "tile-0-0" || spot.id == "tile-1-3" || spot.id == "tile-2-2") << spot.id;
  }
}

// The laptop moves from tile (2, 2) to (3, 1), and its seat moves with it from (2.15, 2.75) to
// (3.15, 1.75).
TEST(CandidateSpots, AMovedLaptopCallsWorkingCompanionsToItsSeat) {
  const Floor floor({5, 5}, Floor::Placements{{"laptop", {3, 1, Layer::object, Facing::frontLeft}}}, {});
  const auto spots = RoomCompanions::spots(Status::working, floor);
  ASSERT_FALSE(spots.empty());
  const Spot desk = *floor.desk();
  EXPECT_EQ(spots.front(), desk);
  EXPECT_DOUBLE_EQ(desk.column, 3.15);
  EXPECT_DOUBLE_EQ(desk.row, 1.75);
  EXPECT_EQ(desk.facing, Facing::frontRight);
  const auto tiles = tileSpots(spots);
  EXPECT_TRUE(sortedByDistanceTo(tiles, desk));
  // On an empty floor the same status sorts its tiles differently, which shows that the check
  // above does not hold for just any order.
  EXPECT_FALSE(sortedByDistanceTo(tileSpots(RoomCompanions::spots(Status::working, emptyFloor())), desk));
  // The tile nearest the seat on screen comes first.
  EXPECT_EQ(tiles.front().id, "tile-2-1");
  // Other statuses never sit at the desk.
  for (Status status : {Status::waiting, Status::idle, Status::ended}) {
    for (const Spot& spot : RoomCompanions::spots(status, floor)) EXPECT_NE(spot.id, "laptop");
  }
}

// The desk seat would be a working companion's first choice. Hidden by the plant it drops to the
// very end, and back moves up to first.
TEST(CandidateSpots, HiddenSpotsMoveLastInTheirOrder) {
  // A tall plant in front of the standard desk seat.
  const Floor floor({5, 5}, Floor::Placements{{"laptop", {2, 2, Layer::object, Facing::frontLeft}},
                                              {"plant", {3, 3, Layer::object, {}}}},
                    {});
  for (Status status : agentPanelStatus::allCases) {
    const auto spots = RoomCompanions::spots(status, floor);
    EXPECT_TRUE(std::is_partitioned(spots.begin(), spots.end(), [&](const Spot& s) { return !floor.isHidden(s); }))
        << agentPanelStatus::rawValue(status);
  }
  const auto working = RoomCompanions::spots(Status::working, floor);
  EXPECT_EQ(working.back(), Spot::laptop());
  EXPECT_EQ(working.front().id, "back");

  // Several covered spots keep the order they had among themselves.
  const Floor crowded({5, 5}, Floor::Placements{{"plant", {1, 1, Layer::object, {}}}, {"armchair", {2, 2, Layer::object, {}}},
                                                {"beanbag", {1, 2, Layer::object, {}}}},
                      {});
  // The hidden ids are collected in the offered order and must equal the tail of the list of the
  // same length, so they stand together at the end. At least two are needed for their order to
  // mean anything. The nook leads them, as it leads the idle order on an empty floor.
  const auto idle = RoomCompanions::spots(Status::idle, crowded);
  std::vector<std::string> hidden;
  for (const Spot& spot : idle) {
    if (crowded.isHidden(spot)) hidden.push_back(spot.id);
  }
  ASSERT_GE(hidden.size(), 2u);
  EXPECT_EQ(ids({idle.end() - static_cast<long>(hidden.size()), idle.end()}), hidden);
  EXPECT_EQ(hidden.front(), "nook");
}

// These grids are too small for the corner's own tile (4, 4), and the negative side counts as 0.
// The corner is offered all the same, so a caller gets at least one spot.
TEST(CandidateSpots, CornerIsAlwaysOffered) {
  for (RoomGrid grid : {RoomGrid{0, 0}, RoomGrid{1, 1}, RoomGrid{-4, 2}}) {
    const auto spots = RoomCompanions::spots(Status::waiting, Floor(grid, Floor::Placements{}, {}));
    ASSERT_FALSE(spots.empty());
    EXPECT_EQ(spots.front(), Spot::corner());
  }
  EXPECT_EQ(ids(RoomCompanions::spots(Status::idle, Floor({1, 1}, Floor::Placements{}, {}))),
            (std::vector<std::string>{"corner", "tile-0-0"}));
}

// Passing only the unlocked ids has to give the same list as building the standard floor from them
// first.
TEST(CandidateSpots, UnlockedFormUsesTheStandardFloor) {
  const CompanionSpot::PieceIDs unlocked = {"laptop", "bed", "plant"};
  EXPECT_EQ(RoomCompanions::spots(Status::working, unlocked), RoomCompanions::spots(Status::working, Floor::standard(unlocked)));
  EXPECT_EQ(RoomCompanions::spots(Status::working, unlocked).front(), Spot::laptop());
}

}  // namespace candidateSpotsTests
}  // namespace
}  // namespace vessamire
