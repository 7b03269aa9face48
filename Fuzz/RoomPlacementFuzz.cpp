// Reads a placed piece (and the placement inside it) from arbitrary bytes,
// as the game state file holds them, then uses what was read: its depth, the
// tiles around it, and a move by the room's rules. Nothing may crash or
// overflow, whatever column and row the file held.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PlacedPieceInput.h"
#include "Unlocks/RoomArrangement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto placed = fuzz::placedPiece(data, size);
  if (!placed) return 0;
  const RoomPlacement& placement = placed->placement;
  (void)placement.depth();
  for (Facing facing : allCases<Facing>()) (void)stepped(placement.tile(), facing);
  (void)json::write(json::encode(*placed));

  static const RoomArrangement rules = RoomArrangement::standardSettings();
  VessamireState state;
  for (const Piece& piece : rules.catalogue.pieces) state.pieces.push_back({piece.id, piece.placement, false});
  if (auto* entry = state.placed(placed->pieceID)) *entry = *placed;
  (void)rules.workArea(state);
  (void)rules.move("lantern", placement, state);
  (void)rules.drop(placed->pieceID, placement.tile(), state);
  return 0;
}
