// Reads the game state's placed pieces from arbitrary bytes, as the game
// state file holds them (any ids, duplicates, far-off columns and rows, any
// layer), settles them under the standard rules, lands every standard piece
// the list lacks, and lays the list as read back over the settled room as an
// undo would. Nothing may crash or overflow, and every step must keep the
// list's length and order of ids.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Unlocks/RoomArrangeHistory.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace {
namespace roomSettleFuzz {

using Pieces = std::vector<vessamire::VessamireState::PlacedPiece>;

bool sameIDs(const Pieces& a, const Pieces& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].pieceID != b[i].pieceID) return false;
  }
  return true;
}

}  // namespace roomSettleFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace roomSettleFuzz;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto read = json::decode<Pieces>(*parsed);
  if (!read || read->size() > 64) return 0;

  const RoomArrangement rules = RoomArrangement::standardSettings();
  VessamireState state;
  state.pieces = *read;
  rules.settle(state);
  if (!sameIDs(state.pieces, *read)) __builtin_trap();
  // Settling twice changes nothing more.
  VessamireState again = state;
  rules.settle(again);
  if (again != state) __builtin_trap();

  for (const Piece& piece : rules.catalogue.pieces) {
    if (!state.placed(piece.id)) state.pieces.push_back(rules.landing(piece, state));
  }
  const VessamireState restored = RoomArrangeHistory::restore(*read, state, rules);
  if (!sameIDs(restored.pieces, state.pieces)) __builtin_trap();
  return 0;
}
