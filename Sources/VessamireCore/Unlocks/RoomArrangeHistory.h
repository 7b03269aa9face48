// Undo and redo while the player rearranges the room. The history keeps the
// arrangements before the current one (`past`, at most `limit`) and those
// undone (`future`) as snapshots of the game state's placed pieces. It is
// not stored anywhere: it lives as long as the arranging does.
//
//   history.record(state.pieces);                 // before each change
//   if (auto back = history.undo(state.pieces))
//     state = RoomArrangeHistory::restore(*back, state, rules);
//
// Pieces may be unlocked while the history is kept, so a snapshot is never
// written back blindly: `restore` keeps pieces the snapshot does not know and
// moves one aside when a restored piece now stands on its cell.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

class RoomArrangeHistory {
 public:
  using Snapshot = std::vector<VessamireState::PlacedPiece>;

  // The most snapshots `record` keeps to go back to.
  static constexpr size_t limit = 50;

  bool canUndo() const { return !past_.empty(); }
  bool canRedo() const { return !future_.empty(); }

  // Call with the arrangement as it was before a change. Keeps the newest
  // `limit` snapshots and forgets everything undone.
  void record(Snapshot snapshot);
  // Call with the arrangement now shown; gives the one to go back to (apply
  // it with `restore`), or none, changing nothing, when there is none.
  [[nodiscard]] std::optional<Snapshot> undo(Snapshot current);
  // The same, the other way: the arrangement last undone, or none.
  [[nodiscard]] std::optional<Snapshot> redo(Snapshot current);

  // `state` with the snapshot laid over it, `pieces` keeping its length and
  // order: every entry whose id the snapshot lists takes the placement and
  // arranged flag of the snapshot's first entry with that id; entries the
  // snapshot lacks (pieces that arrived after it) stay, and one that now
  // shares its cell (column, row, layer) with another entry is landed again
  // by `rules` (a piece the catalogue does not know stays where it is).
  // Snapshot entries whose ids `state` no longer holds are not added back.
  [[nodiscard]] static VessamireState restore(const Snapshot& snapshot, VessamireState state,
                                              const RoomArrangement& rules);

  friend bool operator==(const RoomArrangeHistory&, const RoomArrangeHistory&) = default;

 private:
  std::vector<Snapshot> past_;    // oldest first
  std::vector<Snapshot> future_;  // oldest first
};

}  // namespace vessamire
