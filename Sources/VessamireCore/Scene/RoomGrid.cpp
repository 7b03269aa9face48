/*
 * Gives tiles and placements their arithmetic, their ordering of layers, their JSON form and their
 * hashes. Coordinates go through saturating addition, so a value read from a file can be used
 * before anyone has tested it against a grid. A placement's wall side is derived from its layer
 * and column on request rather than stored, and the facing asked of a wall piece follows from that
 * side. The JSON readers check types and the layer number but not whether a tile lies inside a
 * grid.
 */
#include "Scene/RoomGrid.h"

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"

namespace vessamire {

// At the edge of the 64-bit range the sum stops instead of wrapping, so a step from the largest
// column towards a larger one gives the same tile back.
RoomTile stepped(RoomTile tile, Facing f) {
  const FacingStep step = facing::step(f);
  return {saturating::add(tile.column, step.column), saturating::add(tile.row, step.row)};
}

std::optional<RoomPlacement::Layer> RoomPlacement::layerFromRaw(int64_t raw) {
  switch (raw) {
    case 0: return Layer::floor;
    case 1: return Layer::object;
    case 2: return Layer::wall;
    default: return std::nullopt;
  }
}

int64_t RoomPlacement::depth() const { return saturating::add(column, row); }

std::optional<Facing> RoomPlacement::askedFacing() const {
  if (auto hanging = wall()) return sceneWall::facing(*hanging);
  return facing;
}

std::optional<SceneWall> RoomPlacement::wall() const {
  if (layer != Layer::wall) return std::nullopt;
  // Column 0 is tested first, so the corner (0, 0) counts as left; (3, 0) gives right.
  return column == 0 ? SceneWall::left : SceneWall::right;
}

// Ranks are separate from the stored numbers: wall is stored as 2 but ranks 1, below object, which
// is stored as 1 and ranks 2.
int layerRank(RoomPlacement::Layer layer) {
  switch (layer) {
    case RoomPlacement::Layer::floor: return 0;
    case RoomPlacement::Layer::wall: return 1;
    case RoomPlacement::Layer::object: return 2;
  }
  return 0;
}

Json JsonCoding<RoomGrid>::encode(const RoomGrid& value) {
  Json object = Json::object();
  json::put(object, "columns", value.columns);
  json::put(object, "rows", value.rows);
  return object;
}

RoomGrid JsonCoding<RoomGrid>::decode(const Json& value) {
  return {json::required<int64_t>(value, "columns"), json::required<int64_t>(value, "rows")};
}

// The enumerator's number goes straight into the file, so renumbering Layer would change the
// meaning of saved rooms.
Json JsonCoding<RoomPlacement::Layer>::encode(RoomPlacement::Layer value) { return static_cast<int>(value); }

RoomPlacement::Layer JsonCoding<RoomPlacement::Layer>::decode(const Json& value) {
  const int64_t raw = JsonCoding<int64_t>::decode(value);
  if (auto layer = RoomPlacement::layerFromRaw(raw)) return *layer;
  // No return follows, so this call has to leave the function by failing.
  json::fail(DecodeError::Kind::dataCorrupted, "Cannot initialize Layer from invalid Int value " + std::to_string(raw));
}

Json JsonCoding<RoomPlacement>::encode(const RoomPlacement& value) {
  Json object = Json::object();
  json::put(object, "column", value.column);
  json::put(object, "row", value.row);
  json::put(object, "layer", value.layer);
  json::put(object, "facing", value.facing);
  return object;
}

RoomPlacement JsonCoding<RoomPlacement>::decode(const Json& value) {
  RoomPlacement placement;
  placement.column = json::required<int64_t>(value, "column");
  placement.row = json::required<int64_t>(value, "row");
  placement.layer = json::required<RoomPlacement::Layer>(value, "layer");
  placement.facing = json::lenient<Facing>(value, "facing");
  return placement;
}

}  // namespace vessamire

namespace {
// The shifted seed makes the order of the two inputs matter, so (1, 2) and (2, 1) are not bound to
// collide as they would under a plain XOR. Unsigned overflow wraps, which is harmless here.
size_t combine(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }
}  // namespace

size_t std::hash<vessamire::RoomTile>::operator()(const vessamire::RoomTile& tile) const noexcept {
  return combine(std::hash<int64_t>{}(tile.column), std::hash<int64_t>{}(tile.row));
}

size_t std::hash<vessamire::RoomPlacement>::operator()(const vessamire::RoomPlacement& placement) const noexcept {
  size_t seed = std::hash<vessamire::RoomTile>{}(placement.tile());
  seed = combine(seed, static_cast<size_t>(placement.layer));
  // The added 1 keeps a facing whose number is 0 apart from no facing at all, which contributes 0.
  return combine(seed, placement.facing ? static_cast<size_t>(*placement.facing) + 1 : 0);
}
