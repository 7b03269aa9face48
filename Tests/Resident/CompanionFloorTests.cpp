/*
 * Checks the geometry that the choice of spots rests on: the named spots and their distances, what
 * CompanionFloor knows about its pieces, and how a companion placed on a spot is turned and drawn.
 * Most floors are a 5 by 5 grid with a few pieces set by hand; the standard ones take their pieces
 * from the catalogue. Positions count in tiles, so the middle of tile (1, 1) is (1.5, 1.5). The
 * later tests turn an agent panel row into an agent and an agent into a placement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Resident/RoomCompanions.h"
#include "SpotPrinting.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace companionFloorTests {

using Layer = RoomPlacement::Layer;
using Spot = CompanionSpot;
using Floor = CompanionFloor;
using Tile = RoomTile;

// Pieces are keyed by id, so each id stands at most once on such a floor.
Floor floorWith(Floor::Placements placements, std::set<Tile> kept = {}) { return Floor({5, 5}, std::move(placements), std::move(kept)); }

// The rows are in the order of Spot::all(), which is part of what is checked.
TEST(CompanionSpot, TheSevenNamedSpots) {
  struct Named { const char* id; double column; double row; std::optional<Facing> facing; };
  const Named table[] = {
      {"laptop", 2.15, 2.75, Facing::frontRight}, {"back", 1.5, 1.5, Facing::frontRight},
      {"right", 4.5, 4.5, std::nullopt},          {"front", 2.5, 3.5, std::nullopt},
      {"nook", 0.5, 1.5, Facing::frontRight},     {"bedside", 1.3, 2.2, Facing::frontRight},
      {"corner", 4.84, 4.16, std::nullopt},
  };
  const auto& all = Spot::all();
  // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(all.size(), std::size(table));
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, table[i].id);
    EXPECT_EQ(all[i].column, table[i].column) << table[i].id;
    EXPECT_EQ(all[i].row, table[i].row) << table[i].id;
    EXPECT_EQ(all[i].facing, table[i].facing) << table[i].id;
    EXPECT_EQ(all[i].isForMates, all[i].id == "corner") << table[i].id;
  }
  // The two sets differ in strength: the laptop spot requires its piece, while the bedside only
  // names the bed as what it is beside and is offered without it too.
  EXPECT_EQ(Spot::laptop().required, Spot::PieceIDs{"laptop"});
  EXPECT_TRUE(Spot::laptop().beside.empty());
  EXPECT_EQ(Spot::bedside().beside, Spot::PieceIDs{"bed"});
  EXPECT_TRUE(Spot::bedside().required.empty());
  // Compares addresses: the accessor returns the entry of the shared list itself, not a copy.
  EXPECT_EQ(&Spot::corner(), &all[6]);
}

// The expected values fit a slanted view in which one tile step moves 1 across and 0.5 down. Back
// and nook are one column apart, giving the root of 1 + 0.25. Back and right are three columns and
// three rows apart, where the sideways parts cancel and 3 × 0.5 twice leaves 3. Depth is column
// plus row, 4.84 + 4.16.
TEST(CompanionSpot, DistanceAsDrawnOnTheFloor) {
  EXPECT_DOUBLE_EQ(Spot::back().distance(Spot::nook()), std::sqrt(1.25));
  EXPECT_DOUBLE_EQ(Spot::nook().distance(Spot::back()), std::sqrt(1.25));
  EXPECT_DOUBLE_EQ(Spot::back().distance(Spot::right()), 3.0);
  EXPECT_EQ(Spot::front().distance(Spot::front()), 0.0);
  EXPECT_DOUBLE_EQ(Spot::corner().depth(), 9.0);
}

// Ids give the column first and then the row, while the position is the middle of the tile. A tile
// in column 0 looks into the room from the left wall, but a perch there has no facing.
TEST(CompanionSpot, SingleTileSpotNames) {
  const Spot tile = Spot::onTile(3, 4);
  EXPECT_EQ(tile.id, "tile-3-4");
  EXPECT_EQ(tile.column, 3.5);
  EXPECT_EQ(tile.row, 4.5);
  EXPECT_EQ(tile.facing, std::nullopt);
  EXPECT_EQ(Spot::onTile(0, 2).facing, Facing::frontRight);
  const Spot perch = Spot::perch(2, 1);
  EXPECT_EQ(perch.id, "over-2-1");
  EXPECT_EQ(perch.facing, std::nullopt);
  EXPECT_EQ(Spot::perch(0, 1).facing, std::nullopt);
  EXPECT_FALSE(tile.isForMates || perch.isForMates);
  EXPECT_EQ(Spot::onTile(12, 0).id, "tile-12-0");
}

TEST(CompanionFloor, StandingTakesTheFirstIDOnATileAndOnlyObjects) {
  const Floor floor = floorWith({
      {"zither", {1, 1, Layer::object, {}}},
      {"anvil", {1, 1, Layer::object, {}}},
      {"rug", {2, 2, Layer::floor, {}}},
      {"poster", {0, 2, Layer::wall, {}}},
      {"bed", {1, 3, Layer::object, {}}},
  });
  // Of two pieces on (1, 1) the lower id wins, not the first one listed. The rug lies on the floor
  // and the poster hangs on the wall, so neither takes its tile, though pieces() below still names
  // them.
  EXPECT_EQ(floor.standing(), (Floor::Standing{{{1, 1}, "anvil"}, {{1, 3}, "bed"}}));
  EXPECT_TRUE(floor.isFree({2, 2}));
  EXPECT_TRUE(floor.isFree({0, 2}));
  EXPECT_FALSE(floor.isFree({1, 1}));
  // The bed's art covers (0, 2) and (0, 3), but only its anchor stands.
  EXPECT_TRUE(floor.isFree({0, 3}));
  EXPECT_EQ(floor.pieces(), (Floor::PieceIDs{"anvil", "bed", "poster", "rug", "zither"}));
}

// Being kept does not make a tile count as taken: isFree looks only at the grid and the standing
// pieces, so callers must check kept() themselves.
TEST(CompanionFloor, FreeTilesLieInsideTheGridAndMayBeKept) {
  const Floor floor = floorWith({}, {{0, 0}});
  EXPECT_TRUE(floor.isFree({0, 0}));
  EXPECT_TRUE(floor.isFree({4, 4}));
  for (Tile outside : {Tile{5, 0}, Tile{0, 5}, Tile{-1, 0}, Tile{0, -1}}) EXPECT_FALSE(floor.isFree(outside));
  // A negative side becomes 0 while the other side stays, which leaves a grid without any tile.
  const Floor negative({-3, 4}, Floor::Placements{}, {});
  EXPECT_EQ(negative.grid(), (RoomGrid{0, 4}));
  EXPECT_FALSE(negative.isFree({0, 0}));
}

TEST(CompanionFloor, BuiltFromItemsTheFirstOfAnIDWins) {
  const Piece& bed = *PieceCatalogue::standard().piece("bed");
  const Piece& laptop = *PieceCatalogue::standard().piece("laptop");
  // The bed comes twice, first on (3, 3) and then at home; the first entry counts and the later
  // one is ignored.
  const std::vector<RoomItem> items = {{bed, {3, 3, Layer::object, {}}}, {laptop, laptop.placement}, {bed, bed.placement}};
  const Floor floor({5, 5}, items, {});
  EXPECT_EQ(floor.placements(), (Floor::Placements{{"bed", {3, 3, Layer::object, {}}}, {"laptop", laptop.placement}}));
  EXPECT_EQ(floor, floorWith({{"bed", {3, 3, Layer::object, {}}}, {"laptop", laptop.placement}}));
}

// An id the catalogue does not know is skipped without disturbing the others. The grid and the
// kept tiles come from the standard room and not from the unlocked pieces.
TEST(CompanionFloor, StandardFloorHoldsTheUnlockedPiecesAtHome) {
  const Floor floor = Floor::standard({"laptop", "bed", "no-such-piece"});
  EXPECT_EQ(floor.grid(), PieceCatalogue::standard().grid);
  EXPECT_EQ(floor.kept(), (std::set<Tile>{{0, 2}, {0, 3}}));
  EXPECT_EQ(floor.kept(), Floor::standardKept());
  EXPECT_EQ(floor.placements(), (Floor::Placements{{"bed", PieceCatalogue::standard().piece("bed")->placement},
                                                   {"laptop", PieceCatalogue::standard().piece("laptop")->placement}}));
}

TEST(CompanionFloor, TileUnderASpot) {
  EXPECT_EQ(Floor::tile(Spot::laptop()), (Tile{2, 2}));
  EXPECT_EQ(Floor::tile(Spot::corner()), (Tile{4, 4}));
  // Rounds down rather than towards zero, so -0.5 lands on -1 and not on tile 0. A value beyond
  // the integer range is held at its limit, since converting it directly would be undefined.
  Spot far = Spot::back();
  far.column = -0.5;
  far.row = 1e300;
  EXPECT_EQ(Floor::tile(far), (Tile{-1, std::numeric_limits<int64_t>::max()}));
}

// A piece hides a spot when it stands nearer the viewer, is less than 0.6 to the side as drawn,
// and is closer in depth than its reach: 1.3 for the tall plant, 1.0 for a low piece. A piece on
// (2, 2) has its middle at (2.5, 2.5), so it is (5 - 3) / 2 = 1.0 in front of back, inside the
// plant's reach but not the lantern's.
TEST(CompanionFloor, HiddenBehindPiecesInFrontWithinTheirReach) {
  const Spot back = Spot::back();  // (1.5, 1.5) on tile (1, 1)
  EXPECT_TRUE(floorWith({{"plant", {2, 2, Layer::object, {}}}}).isHidden(back));      // tall: 1.0 < 1.3
  EXPECT_FALSE(floorWith({{"lantern", {2, 2, Layer::object, {}}}}).isHidden(back));   // low: 1.0 is not below 1.0
  EXPECT_FALSE(floorWith({{"lantern", {2, 1, Layer::object, {}}}}).isHidden(back));   // beside: |dx| 1 is not below 0.6
  // The desk seat (2.15, 2.75) behind a low piece on (2, 3): dy 0.55, dx -0.4.
  EXPECT_TRUE(floorWith({{"lantern", {2, 3, Layer::object, {}}}}).isHidden(Spot::laptop()));
  EXPECT_FALSE(floorWith({{"plant", {1, 1, Layer::object, {}}}}).isHidden(back));     // own tile
  EXPECT_FALSE(floorWith({{"plant", {0, 0, Layer::object, {}}}}).isHidden(back));     // behind
  EXPECT_FALSE(floorWith({{"rug", {2, 2, Layer::floor, {}}}}).isHidden(back));        // lies flat
  EXPECT_FALSE(floorWith({}).isHidden(back));
}

// With the laptop at home the desk equals the named spot in every compared field, so code may
// compare it with Spot::laptop(). The companion sits on the front left of the desk and faces front
// right, towards it.
TEST(CompanionFloor, DeskAtTheStandardSeatIsTheNamedSpot) {
  const Floor standard = Floor::standard({"laptop"});
  EXPECT_EQ(standard.desk(), Spot::laptop());
  ASSERT_TRUE(standard.workArea());
  EXPECT_EQ(standard.workArea()->seatSide, Facing::frontLeft);
}

// The seat is the laptop's tile plus an offset for the side it is on: front left adds (0.15,
// 0.75), so (3, 1) gives (3.15, 1.75), and back right adds (0.5, 0.1). The second case stays on
// the home tile, so it is the seat side alone that moves the desk away from the named spot.
TEST(CompanionFloor, DeskElsewhereSitsAtTheSeat) {
  struct Case { const char* name; RoomPlacement laptop; double column; double row; Facing facing; };
  const Case cases[] = {
      {"moved", {3, 1, Layer::object, Facing::frontLeft}, 3.15, 1.75, Facing::frontRight},
      {"home tile, seated behind", {2, 2, Layer::object, Facing::backRight}, 2.5, 2.1, Facing::frontLeft},
  };
  for (const auto& c : cases) {
    const auto desk = floorWith({{"laptop", c.laptop}}).desk();
    // Ends the test when there is no desk, because the lines below dereference it.
    ASSERT_TRUE(desk) << c.name;
    EXPECT_EQ(desk->id, "laptop") << c.name;
    EXPECT_DOUBLE_EQ(desk->column, c.column) << c.name;
    EXPECT_DOUBLE_EQ(desk->row, c.row) << c.name;
    EXPECT_EQ(desk->facing, c.facing) << c.name;
    EXPECT_EQ(desk->required, Spot::laptop().required) << c.name;
    EXPECT_TRUE(desk->beside.empty()) << c.name;
    EXPECT_FALSE(desk->isForMates) << c.name;
  }
  const Floor without = floorWith({{"bed", {1, 3, Layer::object, {}}}});
  EXPECT_EQ(without.desk(), std::nullopt);
  EXPECT_EQ(without.workArea(), std::nullopt);
}

// The spot shifts by as much as the piece has moved from its catalogue place: one column further
// turns 1.3 into 2.3. Only the position changes; id, facing and the pieces it is beside stay.
// Without the piece on the floor there is no spot to follow.
TEST(CompanionFloor, SpotFollowingAPiece) {
  const RoomPlacement home = PieceCatalogue::standard().piece("bed")->placement;
  EXPECT_EQ(floorWith({}).spot(Spot::bedside(), "bed"), std::nullopt);
  EXPECT_EQ(floorWith({{"laptop", {2, 2, Layer::object, {}}}}).spot(Spot::bedside(), "bed"), std::nullopt);
  EXPECT_EQ(floorWith({{"bed", home}}).spot(Spot::bedside(), "bed"), Spot::bedside());

  const auto moved = floorWith({{"bed", {home.column + 1, home.row, Layer::object, {}}}}).spot(Spot::bedside(), "bed");
  ASSERT_TRUE(moved);
  EXPECT_DOUBLE_EQ(moved->column, 2.3);
  EXPECT_DOUBLE_EQ(moved->row, 2.2);
  EXPECT_EQ(moved->id, "bedside");
  EXPECT_EQ(moved->facing, Spot::bedside().facing);
  EXPECT_EQ(moved->beside, Spot::bedside().beside);

  // A piece the catalogue does not know leaves the spot where it is.
  EXPECT_EQ(floorWith({{"anvil", {4, 4, Layer::object, {}}}}).spot(Spot::back(), "anvil"), Spot::back());
}

TEST(CompanionFloor, SpotFollowingAFarOffPieceSaturates) {
  constexpr int64_t minInt = std::numeric_limits<int64_t>::min();
  constexpr int64_t maxInt = std::numeric_limits<int64_t>::max();
  const auto low = floorWith({{"bed", {minInt, maxInt, Layer::object, {}}}}).spot(Spot::bedside(), "bed");
  ASSERT_TRUE(low);
  // The bed's home column is taken off the lowest integer, which would overflow, so the shift
  // stays at that limit. The row has room: its shift is the highest integer less the home row 3.
  EXPECT_EQ(low->column, 1.3 + static_cast<double>(minInt));
  EXPECT_EQ(low->row, 2.2 + static_cast<double>(maxInt - 3));
  EXPECT_TRUE(std::isfinite(low->column) && std::isfinite(low->row));
}

// The desk spot and onTile(2, 2) lie on the same tile, where the laptop stands, yet only the
// second is a perch. The exception therefore goes by the spot and not by its tile.
TEST(CompanionFloor, PerchesAreOnPiecesButNeverTheDesk) {
  const Floor floor = Floor::standard({"laptop", "lantern"});
  EXPECT_FALSE(floor.isPerch(Spot::laptop()));
  EXPECT_TRUE(floor.isPerch(Spot::perch(3, 2)));
  EXPECT_TRUE(floor.isPerch(Spot::onTile(2, 2)));
  EXPECT_FALSE(floor.isPerch(Spot::onTile(1, 1)));
}

TEST(RoomCompanions, PiecesBehindASpot) {
  // A copy moved to the middle of tile (1, 1); the original named spot stays untouched.
  Spot spot = Spot::front();
  spot.column = 1.5;
  spot.row = 1.5;
  const std::vector<RoomPlacement> placements = {
      {0, 0, Layer::floor, {}}, {1, 1, Layer::object, {}}, {2, 1, Layer::object, {}}};
  // The rug layer and the object on the spot's own tile count as behind, the object on (2, 1) is
  // nearer the viewer and does not. Floor pieces lie flat and count even on (4, 4), as the next
  // check shows.
  EXPECT_EQ(RoomCompanions::piecesBehind(spot, placements), 2u);
  EXPECT_EQ(RoomCompanions::piecesBehind(spot, {{0, 0, Layer::floor, {}}, {4, 4, Layer::floor, {}}}), 2u);
  EXPECT_EQ(RoomCompanions::piecesBehind(spot, {}), 0u);
}

// Both left facings mirror the sprite and the right ones do not; without a facing it stays as
// drawn. The idle frog looks straight ahead, so even a left facing leaves it alone.
TEST(CompanionPlacement, MirroredWhenTheSpriteLooksTheOtherWay) {
  const CompanionAgent working{"codex:1", AgentKind::codex, AgentPanelStatus::working, {}, {}, {}};
  const CompanionAgent idleFrog{"claude-code:1", AgentKind::claudeCode, AgentPanelStatus::idle, {}, {}, {}};
  EXPECT_TRUE(CompanionPlacement(working, Spot::right(), Facing::frontLeft).isMirrored());
  EXPECT_FALSE(CompanionPlacement(working, Spot::right(), Facing::frontRight).isMirrored());
  EXPECT_TRUE(CompanionPlacement(working, Spot::right(), Facing::backLeft).isMirrored());
  EXPECT_FALSE(CompanionPlacement(working, Spot::right(), std::nullopt).isMirrored());
  EXPECT_FALSE(CompanionPlacement(working, Spot::right()).isMirrored());  // "right" has no facing
  EXPECT_FALSE(CompanionPlacement(idleFrog, Spot::back(), Facing::frontLeft).isMirrored());  // drawn head-on
}

// With no facing passed in, the placement takes the nook's own. The waiting status picks the happy
// pose.
TEST(CompanionPlacement, TakesTheAgentsLookAndTheSpotsFacing) {
  const CompanionAgent agent{"codex:1", AgentKind::codex, AgentPanelStatus::waiting, "p", {}, {}};
  const CompanionPlacement placement(agent, Spot::nook());
  EXPECT_EQ(placement.id, "codex:1");
  EXPECT_EQ(placement.status, AgentPanelStatus::waiting);
  EXPECT_EQ(placement.companion, AgentCompanion(AgentKind::codex, AgentCompanion::Pose::happy));
  EXPECT_EQ(placement.spot, Spot::nook());
  EXPECT_EQ(placement.facing, Facing::frontRight);
}

TEST(RoomCompanions, AgentFromAPanelRow) {
  AgentPanelModel::Row row;
  row.id = "codex:7";
  row.kind = AgentKind::codex;
  row.title = "vessamire";
  row.status = AgentPanelStatus::working;
  row.lastActivityAt = 250;
  // The row has a last activity time but no activity, so the agent gets none; the time alone is
  // not enough.
  EXPECT_EQ(RoomCompanions::agent(row),
            (CompanionAgent{"codex:7", AgentKind::codex, AgentPanelStatus::working, "vessamire", std::nullopt, {}}));

  row.activity = ActivityKind::push;
  // Creates the optional before its ids are written through it, as going through an empty one
  // would be undefined.
  row.subAgents = AgentPanelModel::SubAgents{};
  row.subAgents->workingIDs = {"a", "b"};
  const CompanionAgent agent = RoomCompanions::agent(row);
  // Kind and time travel together: the push is stamped with the row's last activity time, 250.
  EXPECT_EQ(agent.activity, (RoomGlyphActivity{ActivityKind::push, 250}));
  EXPECT_EQ(agent.subAgents, (std::vector<std::string>{"a", "b"}));
}

}  // namespace companionFloorTests
}  // namespace
}  // namespace vessamire
