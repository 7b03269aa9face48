/*
 * Checks where pieces come to rest. landing picks a placement for one piece in a given room
 * without changing the room, and settle goes through a whole room in place, keeping valid
 * placements and landing the others. Tables cover the two with small made-up catalogues and edited
 * standard rooms, where free tiles and ties can be worked out by hand. A last test settles many
 * random rooms and checks what must hold for any of them, including that settling again changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "RoomFixtures.h"
#include "Unlocks/RoomArrangement.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomLandingTests {

using Layer = RoomPlacement::Layer;
using Placed = VessamireState::PlacedPiece;

using testing::object;
using testing::wall;
using testing::floor;
using testing::standardRoom;

// A state holding just these pieces.
VessamireState holding(std::vector<Placed> pieces) {
  // Catalogue pieces that are not listed are absent and occupy nothing, so a row's taken tiles are
  // just the ones it names.
  VessamireState state;
  state.pieces = std::move(pieces);
  return state;
}

// `state` with the first entry of each listed piece replaced.
VessamireState with(VessamireState state, const std::vector<Placed>& changes) {
  for (const Placed& change : changes) *state.placed(change.pieceID) = change;
  return state;
}

// Removes every entry of the id, so a duplicate cannot keep the tile taken.
VessamireState without(VessamireState state, const std::string& pieceID) {
  std::erase_if(state.pieces, [&](const Placed& entry) { return entry.pieceID == pieceID; });
  return state;
}

// The id fills both leading fields and the orientation is none, so a test piece differs from the
// next only by id and home.
Piece piece(std::string id, RoomPlacement home) { return Piece{id, id, Piece::Category::decor, SpriteOrientation::none(), home}; }

// A 5 by 3 room of hanging pieces (wall tiles: row 0, and (0, 1), (0, 2)).
RoomArrangement wallRules() {
  // Five columns by three rows give seven wall tiles. Three frames besides the clock are enough to
  // take its home and steer it along either wall.
  PieceCatalogue catalogue{"default", {5, 3},
                           {piece("clock", wall(0, 1, Facing::frontRight)), piece("frame-a", wall(0, 0)),
                            piece("frame-b", wall(0, 2)), piece("frame-c", wall(4, 0))}};
  return RoomArrangement{catalogue, {}, {}, {}};
}

// The standard catalogue with a stool whose home is the standard room's
// seat tile, optionally pinned.
RoomArrangement stoolRules(bool pinStool) {
  // Works on its own copy of the settings, so the added stool does not reach other tests.
  RoomArrangement rules = RoomArrangement::standardSettings();
  rules.catalogue.pieces.push_back(piece("stool", object(2, 3)));
  if (pinStool) rules.pinned.emplace("stool", PinReason::fittedArt);
  return rules;
}

// The standard catalogue and grid with no companion or covered tiles and no pins.
RoomArrangement plainRules() { return RoomArrangement{PieceCatalogue::standard(), {}, {}, {}}; }

// The id must be in the standard catalogue, because the lookup's result is dereferenced directly.
const Piece& standardPiece(const std::string& id) { return *PieceCatalogue::standard().piece(id); }

// A piece lands at home, unmarked, when home is free. Otherwise it takes the nearest free tile and
// is marked as arranged, with distance counted as columns plus rows, then the smaller column +
// row, then the smaller row. If no tile is free it goes home all the same and shares the cell.
TEST(RoomLanding, LandingCases) {
  struct Case {
    const char* name;
    RoomArrangement rules;
    Piece piece;
    VessamireState state;
    Placed landed;
  };
  const RoomArrangement standard = RoomArrangement::standardSettings();
  RoomArrangement companionOnBeanbag = standard;
  // Puts a companion tile on the beanbag's home, to show that a fixed companion tile does not keep
  // a piece from its own home.
  companionOnBeanbag.companionTiles = {{3, 1}};
  const Piece clock = *wallRules().catalogue.piece("clock");
  // landing is handed the piece itself, so this stool needs only the same id and home as the one
  // in stoolRules.
  const Piece stool = piece("stool", object(2, 3));
  // With seven tiles taken, (0, 2) and (3, 1) are both at distance 2 from the laptop's home. Their
  // sums are 2 and 4, so (0, 2) wins although its row is larger. A clock that leaves its home
  // loses its stored facing, while a moved laptop keeps its own. For the stool, (1, 1) and (4, 4)
  // are both 3 away from the seat tile and the smaller sum picks (1, 1). The comet's home uses the
  // extreme int64 values, where plain subtraction would overflow; its nearest tile is the corner
  // (0, 4).
  const Case cases[] = {
      {"free home", standard, standardPiece("beanbag"), without(standardRoom(), "beanbag"),
       {"beanbag", object(3, 1), false}},
      {"free home on a companion tile", companionOnBeanbag, standardPiece("beanbag"), without(standardRoom(), "beanbag"),
       {"beanbag", object(3, 1), false}},
      {"own entries are ignored", standard, standardPiece("beanbag"),
       with(standardRoom(), {{"beanbag", object(4, 4), true}}), {"beanbag", object(3, 1), false}},
      {"home taken: nearest free tile", standard, standardPiece("beanbag"),
       with(without(standardRoom(), "beanbag"), {{"lantern", object(3, 1), true}}), {"beanbag", object(3, 2), true}},
      {"unknown pieces occupy nothing", standard, standardPiece("beanbag"),
       [] {
         auto room = without(standardRoom(), "beanbag");
         room.pieces.push_back({"unicorn", object(3, 1), false});
         return room;
       }(),
       {"beanbag", object(3, 1), false}},
      {"other layers do not clash", standard, standardPiece("beanbag"),
       [] {
         auto room = without(standardRoom(), "beanbag");
         room.pieces[0].placement = floor(3, 1);  // the mat
         return room;
       }(),
       {"beanbag", object(3, 1), false}},
      // Distance 1 from (2, 2): (2, 1) and (1, 2) tie on column + row; the row decides.
      {"tie broken on the row", plainRules(), standardPiece("laptop"),
       holding({{"lantern", object(2, 2), true}}), {"laptop", object(2, 1, Facing::frontLeft), true}},
      {"tie broken on the row, (2, 1) taken", plainRules(), standardPiece("laptop"),
       holding({{"lantern", object(2, 2), true}, {"beanbag", object(2, 1), true}}),
       {"laptop", object(1, 2, Facing::frontLeft), true}},
      // Distance 2 left: (0, 2), (3, 1), (1, 3), (4, 2), ...; the smallest
      // column + row wins before the smallest row.
      {"nearer the back before the row", plainRules(), standardPiece("laptop"),
       holding({{"lantern", object(2, 2), true}, {"beanbag", object(2, 1), true}, {"plant", object(1, 2), true},
                       {"bed", object(3, 2), true}, {"candles", object(2, 3), true}, {"bookshelf", object(2, 0), true},
                       {"armchair", object(1, 1), true}}),
       {"laptop", object(0, 2, Facing::frontLeft), true}},
      {"wall piece at home keeps its facing", wallRules(), clock, VessamireState{},
       {"clock", wall(0, 1, Facing::frontRight), false}},
      {"wall piece lands on row 0", wallRules(), clock,
       holding({{"frame-a", wall(0, 0), false}, {"frame-b", wall(0, 2), false}, {"frame-c", wall(0, 1), true}}),
       {"clock", wall(1, 0), true}},
      {"wall piece lands on column 0", wallRules(), clock,
       holding({{"frame-a", wall(0, 0), false}, {"frame-b", wall(1, 0), true}, {"frame-c", wall(0, 1), true}}),
       {"clock", wall(0, 2), true}},
      {"free home on the seat tile", stoolRules(false), stool, standardRoom(), {"stool", object(1, 1), true}},
      {"pinned piece ignores the work area", stoolRules(true), stool, standardRoom(), {"stool", object(2, 3), false}},
      {"no free tile: home though taken", RoomArrangement{{"default", {1, 2}, {piece("a", object(0, 0, Facing::backLeft)), piece("b", object(0, 1)), piece("c", object(0, 1))}}, {}, {}, {}},
       piece("a", object(0, 0, Facing::backLeft)),
       holding({{"b", object(0, 0), true}, {"c", object(0, 1), false}}),
       {"a", object(0, 0, Facing::backLeft), false}},
      {"empty grid: home though taken", RoomArrangement{{"default", {0, 0}, {piece("a", object(0, 0)), piece("b", object(0, 0))}}, {}, {}, {}},
       piece("a", object(0, 0)), holding({{"b", object(0, 0), false}}), {"a", object(0, 0), false}},
      {"home far outside the grid", plainRules(), piece("comet", object(INT64_MIN, INT64_MAX)),
       holding({{"lantern", object(INT64_MIN, INT64_MAX), true}}), {"comet", object(0, 4), true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VessamireState before = c.state;
    // Compares the whole entry, so the arranged flag and the facing are checked along with the
    // tile.
    EXPECT_EQ(c.rules.landing(c.piece, c.state), c.landed);
    EXPECT_EQ(c.state, before);
  }
}

// The laptop never keeps clear of its own work area: moved to (1, 1), its
// work area would take its home's neighbourhood, yet it lands at home.
TEST(RoomLanding, LaptopIgnoresTheWorkArea) {
  const RoomArrangement rules = stoolRules(false);
  const VessamireState room = with(standardRoom(), {{"laptop", object(4, 4, Facing::frontLeft), true}});
  // Makes sure there is a work area to ignore; without one the next check would prove nothing.
  ASSERT_TRUE(rules.workArea(room));
  // The laptop's own entry on (4, 4) does not count either, so its home at (2, 2) is free.
  EXPECT_EQ(rules.landing(standardPiece("laptop"), room), (Placed{"laptop", object(2, 2, Facing::frontLeft), false}));
}

// An arranged piece keeps a valid cell and loses the mark only if it stands at home with its home
// facing. One that is unmarked, pinned, off the grid, on a covered tile or on the wrong layer is
// sent home, or to the nearest free tile when home is taken.
TEST(RoomLanding, SettleCases) {
  struct Case {
    const char* name;
    RoomArrangement rules;
    VessamireState state;
    VessamireState settled;
  };
  const RoomArrangement standard = RoomArrangement::standardSettings();
  RoomArrangement shrunk = standard;
  // Columns and rows now end at 3, so a lantern on (4, 4) is outside. Pieces whose home lies
  // beyond the edge, like the armchair on (4, 0), are still expected to stay there.
  shrunk.catalogue.grid = {4, 4};
  const VessamireState room = standardRoom();
  auto laptopLast = [](VessamireState state) {
    // Moves the second entry, the laptop, to the end and keeps the order of the rest. The laptop
    // then holds its cell by its own precedence and not by its place in the list.
    std::rotate(state.pieces.begin() + 1, state.pieces.begin() + 2, state.pieces.end());
    return state;
  };
  // When home is taken the search starts from home: the lantern on the covered (0, 2) finds the
  // beanbag on its home (3, 2) and goes to (3, 1), one step away, which the beanbag has left. When
  // the lantern and the beanbag both claim (4, 4), the lantern comes first in the list and stays,
  // and the beanbag goes home.
  const Case cases[] = {
      {"all home", standard, room, room},
      {"pinned bed sent home", standard, with(room, {{"bed", object(4, 4, Facing::backLeft), true}}), room},
      {"pinned bed marked arranged at home", standard, with(room, {{"bed", object(1, 3), true}}), room},
      {"arranged piece kept", standard, with(room, {{"lantern", object(4, 4), true}}),
       with(room, {{"lantern", object(4, 4), true}})},
      {"arranged piece turned at home stays arranged", standard, with(room, {{"lantern", object(3, 2, Facing::backLeft), true}}),
       with(room, {{"lantern", object(3, 2, Facing::backLeft), true}})},
      {"arranged piece back at home is no longer arranged", standard,
       with(room, {{"armchair", object(4, 0, Facing::frontLeft), true}}), room},
      {"arranged piece on a covered tile", standard, with(room, {{"lantern", object(0, 2), true}}), room},
      {"arranged piece on a covered tile, home taken", standard,
       with(room, {{"lantern", object(0, 2), true}, {"beanbag", object(3, 2), true}}),
       with(room, {{"lantern", object(3, 1), true}, {"beanbag", object(3, 2), true}})},
      {"arranged piece on the wrong layer", standard, with(room, {{"lantern", wall(0, 1), true}}), room},
      {"arranged wall piece away from the walls", standard, with(room, {{"poster", wall(2, 2), true}}), room},
      {"arranged wall piece on another wall tile", standard, with(room, {{"poster", wall(3, 0), true}}),
       with(room, {{"poster", wall(3, 0), true}})},
      {"arranged piece outside a shrunk grid", shrunk, with(room, {{"lantern", object(4, 4), true}}), room},
      {"two arranged pieces on one cell: the earlier keeps it", standard,
       with(room, {{"lantern", object(4, 4), true}, {"beanbag", object(4, 4), true}}),
       with(room, {{"lantern", object(4, 4), true}})},
      {"two arranged pieces on one cell: the laptop keeps it", standard,
       laptopLast(with(room, {{"lantern", object(1, 1), true}, {"laptop", object(1, 1, Facing::frontLeft), true}})),
       laptopLast(with(room, {{"lantern", object(3, 2), false}, {"laptop", object(1, 1, Facing::frontLeft), true}}))},
      {"unarranged piece away from home", standard, with(room, {{"lantern", object(4, 4), false}}), room},
      {"unarranged piece away from home, home taken", standard,
       with(room, {{"lantern", object(4, 4), false}, {"beanbag", object(3, 2), true}}),
       with(room, {{"lantern", object(3, 1), true}, {"beanbag", object(3, 2), true}})},
      {"second entry of an id untouched", standard,
       [&] {
         auto state = room;
         // Both extra entries would be corrected if they were first: the lantern is turned and the
         // bed lies far outside the grid. As second entries they must come through unchanged.
         state.pieces.push_back({"lantern", object(3, 2, Facing::backRight), true});
         state.pieces.push_back({"bed", object(9, 9), false});
         return state;
       }(),
       [&] {
         auto state = room;
         state.pieces.push_back({"lantern", object(3, 2, Facing::backRight), true});
         state.pieces.push_back({"bed", object(9, 9), false});
         return state;
       }()},
      {"unknown id untouched and occupying nothing", standard,
       [&] {
         auto state = with(room, {{"lantern", object(4, 4), false}});
         // The unicorn comes first and sits on the lantern's home, yet the lantern still goes
         // there, since an unknown id takes no cell.
         state.pieces.insert(state.pieces.begin(), {"unicorn", object(3, 2), true});
         return state;
       }(),
       [&] {
         auto state = room;
         state.pieces.insert(state.pieces.begin(), {"unicorn", object(3, 2), true});
         return state;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // settle writes into the state it is given and the table row is const, so it gets a copy.
    VessamireState state = c.state;
    c.rules.settle(state);
    EXPECT_EQ(state.pieces, c.settled.pieces);
  }
}

// A misplaced piece keeps clear of the work area as the settled pieces make
// it; an unarranged one does not look at the work area at all.
TEST(RoomLanding, MisplacedPiecesAvoidTheWorkArea) {
  const RoomArrangement rules = stoolRules(false);
  VessamireState misplaced = standardRoom();
  misplaced.pieces.push_back({"stool", object(0, 3), true});  // a covered tile
  rules.settle(misplaced);
  // Distance is counted from the stool's home, not from where it stood. From (0, 3) the free tile
  // (0, 1) would be nearer, but from (2, 3) it is 4 away and (1, 1) only 3.
  EXPECT_EQ(misplaced.pieces.back(), (Placed{"stool", object(1, 1), true}));

  VessamireState unarranged = standardRoom();
  // Without the arranged mark the stool goes straight home to (2, 3), although that is the seat
  // tile.
  unarranged.pieces.push_back({"stool", object(4, 4), false});
  rules.settle(unarranged);
  EXPECT_EQ(unarranged.pieces.back(), (Placed{"stool", object(2, 3), false}));
}

TEST(RoomLanding, SettleKeepsOtherFields) {
  // The misplaced bed gives settle something to repair, so the other fields are checked across a
  // real change.
  VessamireState state = with(standardRoom(), {{"bed", object(4, 4), true}});
  state.installedAt = 12.5;
  state.countedMilestones.emplace("push-1", 3.0);
  RoomArrangement::standardSettings().settle(state);
  EXPECT_EQ(state.installedAt, 12.5);
  EXPECT_EQ(state.countedMilestones.size(), 1u);
  EXPECT_EQ(state.pieces, standardRoom().pieces);
}

// Random rooms of standard and unknown ids, duplicates, every layer and
// tiles in and around the grid: settling keeps the list's length and ids,
// leaves every first catalogue entry on a cell of its own and its layer,
// and a settled room settles to itself.
TEST(RoomLanding, SettledRoomsAreSettled) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const auto& pieces = rules.catalogue.pieces;
  // The fixed seed makes a failing round repeatable. The standard fixes this generator's output,
  // and taking the remainder keeps the rooms the same across libraries, which standard
  // distributions would not promise.
  std::mt19937 random(27);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 2000; ++round) {
    VessamireState state;
    // From 0 to 29 entries, so empty rooms occur too, and long lists bring repeated ids.
    const size_t count = below(30);
    for (size_t i = 0; i < count; ++i) {
      // About one entry in ten is the unknown unicorn; the others are drawn from the catalogue and
      // may repeat.
      const std::string id = below(10) == 0 ? "unicorn" : pieces[below(pieces.size())].id;
      const auto layer = static_cast<Layer>(below(3));
      std::optional<Facing> facing;
      if (below(2)) facing = RoomArrangement::clockwise[below(4)];
      // Columns and rows run from -1 to 5, one step beyond the 5 by 5 grid on either side. The
      // cast comes before the subtraction because an unsigned 0 - 1 would wrap around.
      state.pieces.push_back({id, {static_cast<int64_t>(below(7)) - 1, static_cast<int64_t>(below(7)) - 1, layer, facing},
                              below(2) == 0});
    }
    VessamireState settled = state;
    rules.settle(settled);
    ASSERT_EQ(settled.pieces.size(), state.pieces.size());
    std::set<std::string> seen;
    // Orders by column, row and layer and leaves the facing out, so two pieces on one cell clash
    // however they are turned. The comparator must be passed in, since its type is a plain
    // function pointer and a default one would be null.
    std::set<RoomPlacement, bool (*)(const RoomPlacement&, const RoomPlacement&)> cells(
        [](const RoomPlacement& a, const RoomPlacement& b) {
          return std::tuple(a.column, a.row, a.layer) < std::tuple(b.column, b.row, b.layer);
        });
    for (size_t i = 0; i < state.pieces.size(); ++i) {
      const Placed& entry = settled.pieces[i];
      ASSERT_EQ(entry.pieceID, state.pieces[i].pieceID);
      // The catalogue check runs first, so unknown ids never enter seen. The first entry of a
      // known id passes on to the checks below; unknown ids and later duplicates must equal their
      // input.
      if (!rules.catalogue.piece(entry.pieceID) || !seen.insert(entry.pieceID).second) {
        EXPECT_EQ(entry, state.pieces[i]);
        continue;
      }
      EXPECT_TRUE(cells.insert(entry.placement.cell()).second) << entry.pieceID;
      // Input layers are random, so this holds only if settle brings pieces back to the layer of
      // their home.
      EXPECT_EQ(entry.placement.layer, rules.catalogue.piece(entry.pieceID)->placement.layer);
    }
    // If a second pass still moved something, a room would change on repeated settling. The ASSERT
    // ends the test at the first such round and names it.
    VessamireState again = settled;
    rules.settle(again);
    ASSERT_EQ(again, settled) << "round " << round;
  }
}

}  // namespace roomLandingTests
}  // namespace
}  // namespace vessamire
