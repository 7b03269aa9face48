// The room floor and where things stand on it. Tiles are (column, row):
// column 0 runs along the left back wall, row 0 along the right back wall,
// and column + row (the depth) grows towards the viewer. The centre of tile
// (c, r) is the real point (c + 0.5, r + 0.5).
//
// Plain values with field-by-field equality; `RoomTile` and `RoomPlacement`
// also hash (std::hash below) and tiles order by (column, row). Coordinates
// are 64-bit and may be anything a file held: every derived quantity (depth,
// neighbouring tiles) saturates instead of overflowing, so far-off values stay
// far outside every grid.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>

#include "Foundation/Json.h"
#include "Scene/Facing.h"
#include "Scene/SceneWall.h"

namespace vessamire {

// One floor tile.
struct RoomTile {
  int64_t column = 0;
  int64_t row = 0;

  friend bool operator==(const RoomTile&, const RoomTile&) = default;
  friend auto operator<=>(const RoomTile&, const RoomTile&) = default;
};

// The tile one step forward from `tile` in `facing` (saturating).
RoomTile stepped(RoomTile tile, Facing facing);

// Where a piece stands: a tile, a layer, and optionally the way it was turned.
struct RoomPlacement {
  // Raw values are what files store. Layers order floor < wall < object
  // (see the operators below), which is not their raw order.
  enum class Layer : int { floor = 0, object = 1, wall = 2 };

  int64_t column = 0;
  int64_t row = 0;
  Layer layer = Layer::object;
  std::optional<Facing> facing;

  // 0, 1, 2 give the three layers; any other integer gives none.
  static std::optional<Layer> layerFromRaw(int64_t raw);

  // column + row, saturating; larger is nearer the viewer.
  int64_t depth() const;
  bool isAgainstWall() const { return column == 0 || row == 0; }
  RoomTile tile() const { return {column, row}; }
  // The same column, row and layer without a facing: what occupancy keys on.
  RoomPlacement cell() const { return {column, row, layer, std::nullopt}; }
  // A wall piece looks the way its wall does (its stored facing is ignored);
  // other layers look the way they were turned, if at all.
  std::optional<Facing> askedFacing() const;
  // The wall a `wall` placement hangs on (left at column 0, else right);
  // none for the other layers.
  std::optional<SceneWall> wall() const;

  friend bool operator==(const RoomPlacement&, const RoomPlacement&) = default;
};

// Layer order: floor < wall < object.
int layerRank(RoomPlacement::Layer layer);
inline bool operator<(RoomPlacement::Layer a, RoomPlacement::Layer b) { return layerRank(a) < layerRank(b); }
inline bool operator>(RoomPlacement::Layer a, RoomPlacement::Layer b) { return b < a; }
inline bool operator<=(RoomPlacement::Layer a, RoomPlacement::Layer b) { return !(b < a); }
inline bool operator>=(RoomPlacement::Layer a, RoomPlacement::Layer b) { return !(a < b); }

// The floor's size in tiles. Sizes are not checked: a negative size simply
// contains no tile.
struct RoomGrid {
  int64_t columns = 0;
  int64_t rows = 0;

  // 0 <= column < columns and 0 <= row < rows; layer and facing play no part.
  bool contains(const RoomPlacement& placement) const { return contains(placement.tile()); }
  bool contains(RoomTile tile) const {
    return tile.column >= 0 && tile.column < columns && tile.row >= 0 && tile.row < rows;
  }

  friend bool operator==(const RoomGrid&, const RoomGrid&) = default;
};

// JSON: RoomGrid {"columns", "rows"}, both required integers.
// RoomPlacement {"column", "row", "layer" (0, 1 or 2), "facing"}: "facing" is
// written only when present and read leniently (missing, null, not a text or
// no facing's name all read as absent); a layer outside 0-2 fails the read.
template <>
struct JsonCoding<RoomGrid> {
  static Json encode(const RoomGrid& value);
  static RoomGrid decode(const Json& value);
};

template <>
struct JsonCoding<RoomPlacement::Layer> {
  static Json encode(RoomPlacement::Layer value);
  static RoomPlacement::Layer decode(const Json& value);
};

template <>
struct JsonCoding<RoomPlacement> {
  static Json encode(const RoomPlacement& value);
  static RoomPlacement decode(const Json& value);
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::RoomTile> {
  size_t operator()(const vessamire::RoomTile& tile) const noexcept;
};

template <>
struct std::hash<vessamire::RoomPlacement> {
  size_t operator()(const vessamire::RoomPlacement& placement) const noexcept;
};
