/*
 * Checks the rules for moving, swapping, turning and dropping pieces in a room, and the questions
 * asked around them: what a drop would do, which tiles are reserved, where the work area lies and
 * whether a room counts as arranged. An operation takes a state it leaves alone and yields either
 * a new state or a typed refusal, which the rules turn into a sentence for the user. One large
 * table runs the operations against the standard room; the smaller tests look at refusal values,
 * facings, reset and the laptop's work area.
 */
#include <gtest/gtest.h>

#include <functional>

#include "RoomFixtures.h"
#include "Unlocks/RoomArrangement.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomArrangementTests {

using Placed = VessamireState::PlacedPiece;
using Operation = std::function<RoomArrangement::Result(const RoomArrangement&, const VessamireState&)>;

using testing::standardRoom;

// `state` with the first entry of each listed piece replaced.
VessamireState with(VessamireState state, const std::vector<Placed>& changes) {
  // placed gives the first entry of an id, and its result is written through directly, so a listed
  // piece must be in the state. Later duplicates stay as they are.
  for (const Placed& change : changes) *state.placed(change.pieceID) = change;
  return state;
}

// Captures by value, because the operation is stored in the table and runs long after these
// parameters are gone.
Operation move(std::string id, RoomPlacement to) {
  return [=](const RoomArrangement& rules, const VessamireState& state) { return rules.move(id, to, state); };
}
Operation swap(std::string first, std::string second) {
  return [=](const RoomArrangement& rules, const VessamireState& state) { return rules.swap(first, second, state); };
}
// extraViews names facings a piece can show beyond its usual ones. Left empty, turning the chest
// only switches between the two front facings.
Operation turn(std::string id, std::set<Facing> extraViews = {}) {
  return [=](const RoomArrangement& rules, const VessamireState& state) { return rules.turn(id, state, extraViews); };
}
// Takes a bare tile without layer or facing; the rules work out from the room whether the drop
// becomes a move, a swap or a refusal.
Operation drop(std::string id, RoomTile tile) {
  return [=](const RoomArrangement& rules, const VessamireState& state) { return rules.drop(id, tile, state); };
}

using testing::object;
using testing::wall;
using testing::floor;

const std::string kept = "That is kept clear beside your laptop, for what your agents bring.";
const std::string fitted = "The bed only fits where it is.";
const std::string same = "It is already there.";

// The standard room under the standard settings: free standing tiles are
// (0, 1), (1, 1) and (4, 4); (2, 3) is the seat and (1, 2) the tray.
TEST(RoomArrangement, StandardRoomCases) {
  // One operation on one room. An empty refusal marks a success, so a row that expects a refusal
  // has to give its sentence, and its changes are then not looked at.
  struct Case {
    const char* name;
    Operation operation;
    std::string refusal;           // the sentence, or empty for success
    std::vector<Placed> changes;   // on success: the entries that changed
    std::function<void(VessamireState&)> prepare = {};  // applied to the standard room first
  };
  // The facing in a move's target is ignored: the laptop asked to face backRight on (1, 1) still
  // faces frontLeft, and the same tile with a new facing is refused as no move. Changed pieces
  // come out marked as arranged. Swapping a piece with itself is answered before pins or
  // membership are looked at, so even the bed and the unknown unicorn get that sentence. A unicorn
  // on (4, 4) does not block the lantern, since pieces without a catalogue entry occupy nothing.
  const Case cases[] = {
      {"move to own tile with another facing", move("lantern", object(3, 2, Facing::backLeft)), same, {}},
      {"move onto the free seat tile", move("lantern", object(2, 3)), kept, {}},
      {"move onto the free tray tile", move("lantern", object(1, 2)), kept, {}},
      {"move the laptop itself", move("laptop", object(1, 1, Facing::backRight)), "", {{"laptop", object(1, 1, Facing::frontLeft), true}}},
      {"move to a free tile", move("lantern", object(4, 4, Facing::frontLeft)), "", {{"lantern", object(4, 4), true}}},
      {"move keeps the stored facing", move("armchair", object(1, 1)), "", {{"armchair", object(1, 1, Facing::frontLeft), true}}},
      {"move onto the armchair", move("lantern", object(4, 0)), "Armchair is already there.", {}},
      {"move onto a piece the catalogue lacks", move("lantern", object(4, 4)), "", {{"lantern", object(4, 4), true}},
       [](VessamireState& room) { room.pieces.push_back({"unicorn", object(4, 4), false}); }},
      {"move outside the room", move("lantern", object(5, 0)), "That is outside the room.", {}},
      {"move outside, far away", move("lantern", object(INT64_MIN, INT64_MAX)), "That is outside the room.", {}},
      {"move onto the bed's covered tile", move("lantern", object(0, 2)), "The bed and its nightstand are there.", {}},
      {"move the mat to the wall layer", move("mat", wall(0, 0)), "Those two cannot change places.", {}},
      {"move the mat under the armchair", move("mat", floor(4, 0)), "", {{"mat", floor(4, 0), true}}},
      {"move the pinned bed", move("bed", object(4, 4)), fitted, {}},
      {"move the pinned pet", move("mystical-pet", object(4, 4)), "The mystical pet only fits where it is.", {}},
      {"move a piece nobody knows", move("unicorn", object(4, 4)), "That piece is not in your room.", {}},
      {"move a known piece not in the room", move("lantern", object(4, 4)), "Lantern is not in your room.", {},
       [](VessamireState& room) { std::erase_if(room.pieces, [](const Placed& p) { return p.pieceID == "lantern"; }); }},
      {"move a wall piece off the walls", move("poster", wall(2, 3)), "It hangs on a wall, so it needs a tile against one.", {}},
      {"move a wall piece along the wall", move("poster", wall(3, 0, Facing::backLeft)), "", {{"poster", wall(3, 0), true}}},
      {"move a wall piece onto another", move("poster", wall(0, 1)), "Moon Poster is already there.", {}},
      {"swap a piece with itself", swap("lantern", "lantern"), same, {}},
      {"swap the pinned bed with itself", swap("bed", "bed"), same, {}},
      {"swap an unknown piece with itself", swap("unicorn", "unicorn"), same, {}},
      {"swap two standing pieces", swap("lantern", "armchair"), "",
       {{"lantern", object(4, 0), true}, {"armchair", object(3, 2, Facing::frontLeft), true}}},
      {"swap across layers", swap("mat", "lantern"), "Those two cannot change places.", {}},
      {"swap two wall pieces", swap("poster", "string-lights"), "", {{"poster", wall(0, 3), true}, {"string-lights", wall(0, 2), true}}},
      {"swap the laptop with a standing piece", swap("laptop", "lantern"), "",
       {{"laptop", object(3, 2, Facing::frontLeft), true}, {"lantern", object(2, 2), true}}},
      {"swap with the pinned bed", swap("lantern", "bed"), fitted, {}},
      {"swap an unknown piece", swap("unicorn", "lantern"), "That piece is not in your room.", {}},
      {"turn the laptop", turn("laptop"), "", {{"laptop", object(2, 2, Facing::frontRight), true}}},
      {"turn a piece with no stored facing", turn("treasure-chest"), "", {{"treasure-chest", object(4, 3, Facing::frontLeft), true}}},
      {"turn with an extra back view", turn("treasure-chest", {Facing::backLeft}), "",
       {{"treasure-chest", object(4, 3, Facing::backRight), true}}},
      {"turn a piece without a front", turn("lantern"), "It looks the same from every side.", {}},
      {"turn a wall piece", turn("poster"), "It faces the way its wall does.", {}},
      {"turn the pinned bed", turn("bed"), fitted, {}},
      {"turn a piece nobody knows", turn("unicorn"), "That piece is not in your room.", {}},
      {"drop onto a standing piece swaps", drop("lantern", {4, 0}), "",
       {{"lantern", object(4, 0), true}, {"armchair", object(3, 2, Facing::frontLeft), true}}},
      {"drop onto a free tile moves", drop("armchair", {4, 4}), "", {{"armchair", object(4, 4, Facing::frontLeft), true}}},
      {"drop on its own tile", drop("lantern", {3, 2}), same, {}},
      {"drop onto the seat", drop("lantern", {2, 3}), kept, {}},
      {"drop onto the pinned bed", drop("lantern", {1, 3}), fitted, {}},
      {"drop outside the room", drop("lantern", {-1, 2}), "That is outside the room.", {}},
  };
  const RoomArrangement rules = RoomArrangement::standardSettings();
  for (const auto& c : cases) {
    VessamireState before = standardRoom();
    if (c.prepare) c.prepare(before);
    // Operations must work on a copy of the state. This second copy shows a stray write to the
    // input, on refusals as well as on successes.
    const VessamireState unchanged = before;
    const auto result = c.operation(rules, before);
    EXPECT_EQ(before, unchanged) << c.name;
    if (c.refusal.empty()) {
      // Has to be an ASSERT, since the next line dereferences the result. It ends the whole test
      // at the first such failure and prints the refusal's sentence.
      ASSERT_TRUE(result) << c.name << ": " << rules.reason(result.error());
      EXPECT_EQ(*result, with(before, c.changes)) << c.name;
    } else {
      // error() may only be read when there is no value, so a surprising success must stop here.
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(rules.reason(result.error()), c.refusal) << c.name;
    }
  }
}

// Compares the refusals as values, because a sentence cannot always tell pieces apart: an unknown
// id reads as "That piece".
TEST(RoomArrangement, RefusalsCarryTheirPieces) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  EXPECT_EQ(rules.move("lantern", object(4, 0), room).error(), RoomArrangement::Refusal{refusal::Occupied{"armchair"}});
  EXPECT_EQ(rules.move("bed", object(4, 4), room).error(), (RoomArrangement::Refusal{refusal::Pinned{"bed", PinReason::fittedArt}}));
  // The bed is pinned, yet the answer is about the unicorn: whether the first piece is in the room
  // is settled before the second one's pin.
  EXPECT_EQ(rules.swap("unicorn", "bed", room).error(), RoomArrangement::Refusal{refusal::NotInRoom{"unicorn"}});
}

TEST(RoomArrangement, SentencesForPiecesTheCatalogueLacks) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  EXPECT_EQ(rules.reason(refusal::NotInRoom{"unicorn"}), "That piece is not in your room.");
  EXPECT_EQ(rules.reason(refusal::Pinned{"unicorn", PinReason::companionSpot}), "The that piece stays where your agent works.");
  EXPECT_EQ(rules.reason(refusal::Pinned{"laptop", PinReason::companionSpot}), "The laptop stays where your agent works.");
  EXPECT_EQ(rules.reason(refusal::Occupied{"unicorn"}), "That piece is already there.");
  // reason gets no room, only the refusal, so the name comes from the catalogue whether or not the
  // piece has been placed.
  EXPECT_EQ(rules.reason(refusal::Occupied{"floor-cushion"}), "Floor Cushion is already there.");
}

// Uses rules with a fixed list of companion tiles, which the standard settings leave empty; there
// the seat and tray are kept through the work area alone.
TEST(RoomArrangement, CompanionTilesRefuseBeforeAnythingMoves) {
  const RoomArrangement rules{PieceCatalogue::standard(), RoomArrangement::standardCompanionTiles(),
                              RoomArrangement::standardCoveredTiles(), RoomArrangement::standardPinned()};
  const VessamireState room = standardRoom();
  // This check sees two placements and no room, so it can answer from the tile lists alone, before
  // occupancy matters.
  EXPECT_EQ(rules.refusal(object(3, 2), object(2, 3)), RoomArrangement::Refusal{refusal::KeptForCompanions{}});
  EXPECT_EQ(rules.refusal(object(3, 2), object(0, 3)), RoomArrangement::Refusal{refusal::CoveredByFurniture{}});
  // The reserved tiles bind only the standing layer. Tile (2, 3) was refused above for an object
  // but takes a floor piece, and the covered (0, 3) takes a wall piece.
  EXPECT_EQ(rules.refusal(floor(2, 2), floor(2, 3)), std::nullopt);
  EXPECT_EQ(rules.refusal(wall(0, 2), wall(0, 3)), std::nullopt);
  // The laptop is only exempt from the work area, not from companion tiles.
  EXPECT_EQ(rules.reason(rules.move("laptop", object(1, 2), room).error()), kept);
  // With its own tiles kept, the work area finds no seat and puts the tray
  // at (4, 4), which is then reserved as well.
  EXPECT_EQ(rules.reservedTiles(room), (std::set<RoomTile>{{0, 2}, {0, 3}, {1, 2}, {2, 3}, {4, 4}}));
}

// The full circle is frontRight, backRight, backLeft, frontLeft. Without a back view both back
// facings are skipped, so frontRight goes straight to frontLeft. Naming one back view opens both:
// with just backRight given, the chest still goes on from backRight to backLeft.
TEST(RoomArrangement, NextFacingWalksClockwise) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  VessamireState room = standardRoom();
  struct Case { const char* id; std::optional<Facing> stored; std::set<Facing> views; Facing next; };
  // With no stored facing the turn starts from a facing that depends on the piece. The armchair
  // starts as if at frontLeft and so reaches frontRight, while the chest in the table above starts
  // as if at frontRight.
  const Case cases[] = {
      {"treasure-chest", Facing::frontRight, {}, Facing::frontLeft},
      {"treasure-chest", Facing::frontLeft, {}, Facing::frontRight},
      {"treasure-chest", Facing::frontRight, {Facing::backRight}, Facing::backRight},
      {"treasure-chest", Facing::backRight, {Facing::backRight}, Facing::backLeft},
      {"treasure-chest", Facing::backLeft, {Facing::backRight}, Facing::frontLeft},
      {"armchair", std::nullopt, {}, Facing::frontRight},
  };
  for (const auto& c : cases) {
    // The room is shared between rows and not put back, so a row must set the stored facing it
    // starts from, even when that is none.
    room.placed(c.id)->placement.facing = c.stored;
    auto next = rules.nextFacing(c.id, room, c.views);
    ASSERT_TRUE(next) << c.id;
    EXPECT_EQ(*next, c.next) << c.id;
  }
}

TEST(RoomArrangement, PlanSaysWhatADropWouldDo) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  EXPECT_EQ(*rules.plan("lantern", {4, 0}, room), RoomArrangement::Drop{RoomArrangement::SwapWith{"armchair"}});
  // The planned target names only the cell. The armchair's stored frontLeft is missing here,
  // though the drop itself keeps it.
  EXPECT_EQ(*rules.plan("armchair", {4, 4}, room), RoomArrangement::Drop{RoomArrangement::MoveTo{object(4, 4)}});
  // A plan is refused for the same reason as the drop would be, so a caller can show the sentence
  // before anything changes.
  EXPECT_EQ(rules.reason(rules.plan("lantern", {1, 2}, room).error()), kept);
}

TEST(RoomArrangement, ResetPutsKnownPiecesHome) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  VessamireState room = standardRoom();
  // Being arranged is read from the flags of known pieces; a room without pieces has none and so
  // is not arranged.
  EXPECT_FALSE(rules.isArranged(room));
  EXPECT_FALSE(rules.isArranged(VessamireState{}));

  VessamireState flagged = room;
  // The pieces stand at home and only the flags differ, so reset must clear flags as well as
  // placements to give back the standard room.
  for (auto& entry : flagged.pieces) entry.isArranged = true;
  EXPECT_TRUE(rules.isArranged(flagged));
  EXPECT_EQ(rules.reset(flagged), room);
  EXPECT_FALSE(rules.isArranged(rules.reset(flagged)));

  // Dereferenced without a check, which holds because (4, 4) is free in the standard room.
  VessamireState moved = *rules.move("lantern", object(4, 4), room);
  moved.pieces.push_back({"unicorn", object(1, 1), true});
  EXPECT_TRUE(rules.isArranged(moved));
  const VessamireState tidy = rules.reset(moved);
  EXPECT_EQ(tidy.placement("lantern"), object(3, 2));
  // An unknown piece has no home to go to, so reset keeps both its placement and its flag.
  EXPECT_EQ(tidy.pieces.back(), (Placed{"unicorn", object(1, 1), true}));
  EXPECT_FALSE(rules.isArranged(tidy));  // the unknown piece does not count
}

TEST(RoomArrangement, WorkAreaNeedsALaptopInCatalogueAndRoom) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  VessamireState room = standardRoom();
  ASSERT_TRUE(rules.workArea(room));
  // From (2, 2) facing frontLeft the seat is the tile in the next row, (2, 3), and the tray the
  // one in the previous column, (1, 2).
  EXPECT_EQ(rules.workArea(room)->tiles(), (std::set<RoomTile>{{2, 3}, {1, 2}}));
  room.pieces.push_back({"laptop", object(0, 1), false});  // a later duplicate does not count
  // The laptop's placement is reported with its facing, which decides where the seat and the tray
  // go.
  EXPECT_EQ(rules.workArea(room)->laptop, object(2, 2, Facing::frontLeft));
  EXPECT_EQ(rules.reservedTiles(room), (std::set<RoomTile>{{0, 2}, {0, 3}, {1, 2}, {2, 3}}));
  // Counts on the laptop being the second entry of the standard list. Erasing by id would take the
  // duplicate away too.
  room.pieces.erase(room.pieces.begin() + 1);  // the home laptop; the duplicate now counts
  EXPECT_EQ(rules.workArea(room)->laptop, object(0, 1));
  room.pieces.pop_back();
  EXPECT_FALSE(rules.workArea(room));
  // With the work area gone only the covered tiles remain, which also shows that the standard
  // settings keep no fixed companion tiles.
  EXPECT_EQ(rules.reservedTiles(room), RoomArrangement::standardCoveredTiles());
  // Without a work area nothing is kept for companions: the seat tile is free.
  EXPECT_TRUE(rules.move("lantern", object(2, 3), room));
}

}  // namespace roomArrangementTests
}  // namespace
}  // namespace vessamire
