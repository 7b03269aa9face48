/*
 * Checks the undo and redo history of room arrangements. A caller records the arrangement that a
 * change is about to replace, later hands the present one to undo or redo, and gets back the one
 * to show while the handed one moves to the opposite side. Restoring is a separate step: it merges
 * a snapshot into a room state and uses the room rules to land pieces that are missing from the
 * snapshot and collide. The helpers build numbered snapshots for the stack tests and edited
 * standard rooms for the restore tests, which compare whole values.
 */
#include <gtest/gtest.h>

#include "RoomFixtures.h"
#include "Unlocks/RoomArrangeHistory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomArrangeHistoryTests {

using Placed = VessamireState::PlacedPiece;
using Snapshot = RoomArrangeHistory::Snapshot;

using testing::object;

// A distinct arrangement per number.
Snapshot numbered(int64_t n) { return {{"lantern", object(n, 0), true}}; }

Snapshot standardPieces() { return testing::standardRoom().pieces; }

// Overwrites entries in place, so list order and length stay as they were, which the whole-list
// comparisons depend on. An id in changes must already be in pieces, because the search result is
// written through directly.
Snapshot with(Snapshot pieces, const std::vector<Placed>& changes) {
  for (const Placed& change : changes) {
    *std::find_if(pieces.begin(), pieces.end(), [&](const Placed& entry) { return entry.pieceID == change.pieceID; }) = change;
  }
  return pieces;
}

Snapshot without(Snapshot pieces, const std::string& pieceID) {
  std::erase_if(pieces, [&](const Placed& entry) { return entry.pieceID == pieceID; });
  return pieces;
}

// The fixed installedAt is the same in input and expectation, so comparing whole states also shows
// that restore carries over more than the pieces.
VessamireState stateOf(Snapshot pieces) {
  VessamireState state;
  state.installedAt = 42.0;
  state.pieces = std::move(pieces);
  return state;
}

TEST(RoomArrangeHistory, FreshHistoryHasNothingToUndoOrRedo) {
  RoomArrangeHistory history;
  EXPECT_FALSE(history.canUndo());
  EXPECT_FALSE(history.canRedo());
  EXPECT_EQ(history.undo(numbered(1)), std::nullopt);
  EXPECT_EQ(history.redo(numbered(1)), std::nullopt);
  // An undo that found nothing must not keep the arrangement it was handed, or there would now be
  // something to redo.
  EXPECT_FALSE(history.canRedo());
  EXPECT_EQ(history, RoomArrangeHistory{});
}

TEST(RoomArrangeHistory, KeepsTheNewestFiftySnapshots) {
  RoomArrangeHistory history;
  // This records 51 snapshots, 0 to 50. The limit is 50, so numbered(0) drops out and numbered(1)
  // is the oldest one left.
  for (int64_t n = 0; n <= 50; ++n) history.record(numbered(n));
  for (int64_t n = 50; n >= 1; --n) EXPECT_EQ(history.undo(numbered(100 + n)), numbered(n));
  EXPECT_FALSE(history.canUndo());
  // The refused undo must not store numbered(0) for redo; otherwise the first redo below would
  // return it instead of numbered(101).
  EXPECT_EQ(history.undo(numbered(0)), std::nullopt);
  // Every undo left the arrangement it replaced to redo, newest first.
  for (int64_t n = 1; n <= 50; ++n) EXPECT_EQ(history.redo(numbered(n)), numbered(100 + n));
  EXPECT_FALSE(history.canRedo());
}

TEST(RoomArrangeHistory, UndoThenRedoReturnsTheArrangementBeforeTheUndo) {
  RoomArrangeHistory history;
  history.record(numbered(1));
  EXPECT_TRUE(history.canUndo());
  EXPECT_EQ(history.undo(numbered(2)), numbered(1));
  EXPECT_FALSE(history.canUndo());
  EXPECT_TRUE(history.canRedo());
  EXPECT_EQ(history.redo(numbered(1)), numbered(2));
  EXPECT_FALSE(history.canRedo());
  // The redo put numbered(1) back on the undo side, so the pair can be walked back and forth
  // without another record.
  EXPECT_EQ(history.undo(numbered(2)), numbered(1));
}

TEST(RoomArrangeHistory, RecordingForgetsWhatWasUndone) {
  RoomArrangeHistory history;
  history.record(numbered(1));
  history.record(numbered(2));
  ASSERT_EQ(history.undo(numbered(3)), numbered(2));
  // At this point 1 is left to undo and 3 to redo. Recording 4 drops the 3 but keeps the 1, so the
  // undos below give 4 and then 1.
  history.record(numbered(4));
  EXPECT_FALSE(history.canRedo());
  EXPECT_EQ(history.redo(numbered(5)), std::nullopt);
  EXPECT_EQ(history.undo(numbered(5)), numbered(4));
  EXPECT_EQ(history.undo(numbered(4)), numbered(1));
}

// The lantern moved onto the beanbag's home before the beanbag arrived.
TEST(RoomArrangeHistory, RestoreCases) {
  struct Case {
    const char* name;
    Snapshot snapshot;
    Snapshot current;
    Snapshot restored;
  };
  const Snapshot room = standardPieces();
  const Snapshot beforeBeanbag = with(without(room, "beanbag"), {{"lantern", object(3, 1), true}});
  Snapshot twice = with(room, {{"lantern", object(4, 4), true}});
  // A second lantern entry with its own tile and facing; if it won, the restored lantern would
  // stand on (1, 1) instead of (4, 4).
  twice.push_back({"lantern", object(1, 1, Facing::backLeft), false});
  // In the second case the snapshot puts the lantern on (3, 1), the beanbag's home. The beanbag is
  // the newcomer there, so it goes to the nearest free tile, (3, 2), which the lantern has just
  // left, and is marked as arranged.
  const Case cases[] = {
      {"identical", room, room, room},
      {"restored piece on the newcomer's cell: newcomer re-landed", beforeBeanbag, room,
       with(room, {{"lantern", object(3, 1), true}, {"beanbag", object(3, 2), true}})},
      {"newcomer re-landed at its free home", with(without(room, "beanbag"), {{"lantern", object(4, 4), true}}),
       with(room, {{"beanbag", object(4, 4), true}}), with(room, {{"lantern", object(4, 4), true}})},
      {"newcomer without a collision stays", with(without(room, "beanbag"), {{"lantern", object(1, 1), true}}),
       with(room, {{"beanbag", object(4, 4), true}}),
       with(room, {{"lantern", object(1, 1), true}, {"beanbag", object(4, 4), true}})},
      {"piece the state no longer holds is not added back", room, without(room, "beanbag"), without(room, "beanbag")},
      {"the snapshot's first entry of an id wins", twice, room, with(room, {{"lantern", object(4, 4), true}})},
      {"unknown newcomer stays on a taken cell", beforeBeanbag,
       [&] {
         // The unicorn has no catalogue entry and thus no home to land at, so it keeps sharing (3,
         // 1) with the lantern.
         auto current = without(room, "beanbag");
         current.push_back({"unicorn", object(3, 1), false});
         return current;
       }(),
       [&] {
         auto restored = beforeBeanbag;
         restored.push_back({"unicorn", object(3, 1), false});
         return restored;
       }()},
  };
  const RoomArrangement rules = RoomArrangement::standardSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VessamireState restored = RoomArrangeHistory::restore(c.snapshot, stateOf(c.current), rules);
    EXPECT_EQ(restored, stateOf(c.restored));
  }
}

// Newcomers are looked at in list order, against the room as the earlier
// ones left it: of two newcomers on one cell, the first is landed again (at
// its free home) and the second, alone on the cell now, stays.
TEST(RoomArrangeHistory, NewcomersAreLandedInListOrder) {
  const Snapshot room = standardPieces();
  const Snapshot snapshot = without(without(room, "beanbag"), "lantern");
  const Snapshot current = with(room, {{"lantern", object(4, 4), true}, {"beanbag", object(4, 4), true}});
  const VessamireState restored =
      RoomArrangeHistory::restore(snapshot, stateOf(current), RoomArrangement::standardSettings());
  // The lantern is back at its home entry from the standard room and the beanbag keeps (4, 4).
  // This relies on the lantern coming before the beanbag in the standard list.
  EXPECT_EQ(restored, stateOf(with(room, {{"beanbag", object(4, 4), true}})));
}

}  // namespace roomArrangeHistoryTests
}  // namespace
}  // namespace vessamire
