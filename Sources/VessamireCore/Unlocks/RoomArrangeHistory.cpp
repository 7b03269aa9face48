/*
 * Keeps the steps for undo and redo as two stacks of snapshots, each read from its newest end.
 * Undo and redo pass arrangements across: the one handed in goes onto the other stack as one is
 * taken off. They only return a snapshot; `restore`, which touches neither stack, is what merges
 * it into the game state.
 */
#include "Unlocks/RoomArrangeHistory.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace vessamire {

void RoomArrangeHistory::record(Snapshot snapshot) {
  past_.push_back(std::move(snapshot));
  // With the limit at 50, a 51st snapshot drops one entry from the front, the oldest.
  if (past_.size() > limit) past_.erase(past_.begin(), past_.end() - static_cast<std::ptrdiff_t>(limit));
  // A new change starts from the arrangement now shown, so the undone ones no longer follow from
  // it.
  future_.clear();
}

std::optional<RoomArrangeHistory::Snapshot> RoomArrangeHistory::undo(Snapshot current) {
  if (past_.empty()) return std::nullopt;
  Snapshot back = std::move(past_.back());
  past_.pop_back();
  future_.push_back(std::move(current));
  return back;
}

std::optional<RoomArrangeHistory::Snapshot> RoomArrangeHistory::redo(Snapshot current) {
  if (future_.empty()) return std::nullopt;
  Snapshot forward = std::move(future_.back());
  future_.pop_back();
  // Undo and redo only move snapshots between the two lists, and `record`
  // leaves at most `limit` in both together, so no trimming is needed here.
  past_.push_back(std::move(current));
  return forward;
}

VessamireState RoomArrangeHistory::restore(const Snapshot& snapshot, VessamireState state,
                                           const RoomArrangement& rules) {
  // The keys are views into `snapshot`, which outlives the map.
  std::unordered_map<std::string_view, const VessamireState::PlacedPiece*> byID;
  for (const auto& entry : snapshot) byID.try_emplace(entry.pieceID, &entry);

  std::vector<size_t> newcomers;
  for (size_t index = 0; index < state.pieces.size(); ++index) {
    auto& entry = state.pieces[index];
    if (auto found = byID.find(entry.pieceID); found != byID.end()) {
      entry.placement = found->second->placement;
      entry.isArranged = found->second->isArranged;
    } else {
      newcomers.push_back(index);
    }
  }

  // Newcomers wait until the restored placements are in, so collisions are judged against where
  // those pieces end up. One landed here counts for the next.
  for (size_t index : newcomers) {
    const Piece* piece = rules.catalogue.piece(state.pieces[index].pieceID);
    if (!piece) continue;
    const RoomPlacement cell = state.pieces[index].placement.cell();
    bool collides = false;
    for (size_t other = 0; other < state.pieces.size() && !collides; ++other) {
      collides = other != index && state.pieces[other].placement.cell() == cell;
    }
    if (!collides) continue;
    VessamireState without = state;
    without.pieces.erase(without.pieces.begin() + static_cast<std::ptrdiff_t>(index));
    state.pieces[index] = rules.landing(*piece, without);
  }
  return state;
}

}  // namespace vessamire
