// Rooms for tests and benchmarks: placements on each layer, the room a new
// player starts with (every standard piece at home, in catalogue order, none
// placed by hand), and a room of any size made of the standard pieces.
// Header-only, so the benchmarks use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/RoomItem.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::testing {

inline RoomPlacement object(int64_t column, int64_t row, std::optional<Facing> facing = std::nullopt) {
  return {column, row, RoomPlacement::Layer::object, facing};
}
inline RoomPlacement wall(int64_t column, int64_t row, std::optional<Facing> facing = std::nullopt) {
  return {column, row, RoomPlacement::Layer::wall, facing};
}
inline RoomPlacement floor(int64_t column, int64_t row) {
  return {column, row, RoomPlacement::Layer::floor, std::nullopt};
}

inline VessamireState standardRoom() {
  VessamireState state;
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  return state;
}

// `count` items cycling through the standard pieces, each at its home and
// with "-" and its index after its id, so no two share one.
inline std::vector<RoomItem> numberedRoomItems(size_t count) {
  std::vector<RoomItem> items;
  const auto& pieces = PieceCatalogue::standard().pieces;
  for (size_t i = 0; i < count; ++i) {
    Piece piece = pieces[i % pieces.size()];
    piece.id += "-" + std::to_string(i);
    items.push_back({piece, piece.placement});
  }
  return items;
}

}  // namespace vessamire::testing
