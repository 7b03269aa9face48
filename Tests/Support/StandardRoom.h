// The room a new player starts with: every standard piece at home, in
// catalogue order, none placed by hand. Header-only, so the benchmarks use
// it too.
#pragma once

#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::testing {

inline VessamireState standardRoom() {
  VessamireState state;
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  return state;
}

}  // namespace vessamire::testing
