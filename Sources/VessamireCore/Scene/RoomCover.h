// Which floor tiles standing furniture covers, which pieces are drawn tall,
// and where in a drawing list something at a given depth goes. Constant
// tables and pure functions.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Scene/RoomGrid.h"
#include "Unlocks/RoomItem.h"

namespace vessamire::roomCover {

using Tile = RoomTile;

// Room tiles (absolute, not offsets) that a piece's art covers, by piece id;
// a piece without an entry covers its own tile.
const std::map<std::string, std::vector<Tile>, std::less<>>& footprints();
// Ids of pieces drawn tall enough to hide what stands behind them.
const std::set<std::string, std::less<>>& tall();

// The tiles a piece standing at `placement` covers: its footprint when it
// has one, else its own tile. Only meaningful for the object layer.
std::vector<Tile> coveredTiles(std::string_view pieceID, const RoomPlacement& placement);

// The union of the covered tiles of every item on the object layer; floor
// and wall pieces cover nothing.
std::set<Tile> blocked(const std::vector<RoomItem>& items);

// How many entries of `placements` (in drawing order) come before something
// at `depth`: the index of the first non-floor placement whose
// column + row + 1 is not at most `depth` (a NaN depth stops at the first),
// or the list's length.
size_t piecesBehind(double depth, const std::vector<RoomPlacement>& placements);

}  // namespace vessamire::roomCover
