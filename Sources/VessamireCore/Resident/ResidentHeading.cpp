/*
 * Takes single steps that stop at the integer limits instead of overflowing, and fixes the order
 * of neighbours, with the four steps along the grid ahead of the diagonals.
 */
#include "Resident/ResidentHeading.h"

#include "Foundation/Saturating.h"

namespace vessamire {

RoomTile ResidentHeading::from(RoomTile tile) const {
  return {saturating::add(tile.column, column), saturating::add(tile.row, row)};
}

const std::array<ResidentHeading, 8>& ResidentHeading::all() {
  static constexpr std::array<ResidentHeading, 8> steps = {{
      {0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
  }};
  return steps;
}

RoomTile ResidentMove::tile() const {
  if (const auto* walk = std::get_if<Walk>(&value)) return walk->to;
  return std::get<Use>(value).at;
}

}  // namespace vessamire
