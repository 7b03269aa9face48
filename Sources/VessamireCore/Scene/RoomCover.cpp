/*
 * Keeps the tables of special furniture and answers from them which tiles are blocked and where in
 * a drawing list a given depth belongs.
 */
#include "Scene/RoomCover.h"

#include "Foundation/Saturating.h"

namespace vessamire::roomCover {

const std::map<std::string, std::vector<Tile>, std::less<>>& footprints() {
  static const std::map<std::string, std::vector<Tile>, std::less<>> table = {
      {"bed", {{0, 2}, {0, 3}}},
      {"mystical-pet", {{0, 3}}},
  };
  return table;
}

const std::set<std::string, std::less<>>& tall() {
  static const std::set<std::string, std::less<>> ids = {
      "potted-palm", "plant", "bookshelf", "small-bookcase", "floor-lamp", "armchair", "beanbag", "wood-stove",
  };
  return ids;
}

std::vector<Tile> coveredTiles(std::string_view pieceID, const RoomPlacement& placement) {
  const auto& table = footprints();
  // A footprint holds absolute tiles, so `placement` is ignored for such a piece.
  if (auto found = table.find(pieceID); found != table.end()) return found->second;
  return {placement.tile()};
}

std::set<Tile> blocked(const std::vector<RoomItem>& items) {
  std::set<Tile> tiles;
  for (const auto& item : items) {
    if (item.placement.layer != RoomPlacement::Layer::object) continue;
    for (const Tile& tile : coveredTiles(item.piece.id, item.placement)) tiles.insert(tile);
  }
  return tiles;
}

size_t piecesBehind(double depth, const std::vector<RoomPlacement>& placements) {
  for (size_t index = 0; index < placements.size(); ++index) {
    const RoomPlacement& placement = placements[index];
    if (placement.layer == RoomPlacement::Layer::floor) continue;
    // The saturating add keeps the largest depth from overflowing.
    const double front = static_cast<double>(saturating::add(placement.depth(), 1));
    // The first nearer piece ends the search, so the list must already be in drawing order. Floor
    // entries are skipped yet still count in the index: for a floor piece, then depths 2 and 6, a
    // `depth` of 4 gives 2.
    if (!(front <= depth)) return index;
  }
  return placements.size();
}

}  // namespace vessamire::roomCover
