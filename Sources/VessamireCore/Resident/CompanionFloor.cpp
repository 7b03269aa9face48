/*
 * Answers questions about one room's floor: which piece stands on a tile, whether a tile is free,
 * whether a piece nearer the viewer covers a spot, and where the desk is. Both constructors end in
 * the one that derives the tile-to-piece map from the placements, so the two agree from then on.
 * The tile queries read that map, while the desk, the work area and spots that follow a piece go
 * back to the placements.
 */
#include "Resident/CompanionFloor.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Saturating.h"
#include "Scene/RoomCover.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/RoomArrangement.h"

namespace vessamire {

namespace {

CompanionFloor::Standing standingOf(const CompanionFloor::Placements& placements) {
  CompanionFloor::Standing standing;
  // std::map iterates ids in byte order, which is the order that decides
  // which of two pieces on one tile stands there.
  for (const auto& [id, placement] : placements) {
    if (placement.layer != RoomPlacement::Layer::object) continue;
    // try_emplace leaves an existing entry alone, so when "bed" and "lamp" share a tile, "bed" is
    // met first and keeps it.
    standing.try_emplace(placement.tile(), id);
  }
  return standing;
}

CompanionFloor::Placements firstOfEach(const std::vector<RoomItem>& items) {
  CompanionFloor::Placements placements;
  for (const RoomItem& item : items) placements.try_emplace(item.piece.id, item.placement);
  return placements;
}

RoomGrid companionFloorNonNegative(RoomGrid grid) { return {std::max<int64_t>(grid.columns, 0), std::max<int64_t>(grid.rows, 0)}; }

}  // namespace

// standing_ is built from the member placements_, because the parameter has already been moved
// from by then. This relies on the class declaring placements_ before standing_, since members are
// initialised in declaration order.
CompanionFloor::CompanionFloor(RoomGrid grid, Placements placements, std::set<Tile> kept)
    : grid_(companionFloorNonNegative(grid)),
      placements_(std::move(placements)),
      standing_(standingOf(placements_)),
      kept_(std::move(kept)) {}

CompanionFloor::CompanionFloor(RoomGrid grid, const std::vector<RoomItem>& items, std::set<Tile> kept)
    : CompanionFloor(grid, firstOfEach(items), std::move(kept)) {}

CompanionFloor CompanionFloor::standard(const PieceIDs& unlocked) {
  const PieceCatalogue& catalogue = PieceCatalogue::standard();
  Placements placements;
  for (const Piece& piece : catalogue.pieces) {
    // The loop walks the catalogue, not the unlocked ids, so an unlocked id the catalogue does not
    // list adds nothing.
    if (unlocked.count(piece.id)) placements.try_emplace(piece.id, piece.placement);
  }
  return CompanionFloor(catalogue.grid, std::move(placements), standardKept());
}

const std::set<RoomTile>& CompanionFloor::standardKept() { return RoomArrangement::standardCoveredTiles(); }

CompanionFloor::PieceIDs CompanionFloor::pieces() const {
  PieceIDs ids;
  // The map hands out its ids in ascending order, so the end is the right insertion hint each
  // time.
  for (const auto& entry : placements_) ids.insert(ids.end(), entry.first);
  return ids;
}

std::optional<std::string_view> CompanionFloor::standingOn(Tile tile) const {
  if (auto found = standing_.find(tile); found != standing_.end()) return found->second;
  return std::nullopt;
}

RoomTile CompanionFloor::tile(const Spot& spot) {
  return {saturating::floorToInt64(spot.column), saturating::floorToInt64(spot.row)};
}

bool CompanionFloor::isFree(Tile tile) const { return grid_.contains(tile) && !standing_.count(tile); }

bool CompanionFloor::isPerch(const Spot& spot) const {
  return spot.id != CompanionSpot::laptop().id && standing_.count(tile(spot)) > 0;
}

bool CompanionFloor::isHidden(const Spot& spot) const {
  const Tile own = tile(spot);
  for (const auto& [at, id] : standing_) {
    if (at == own) continue;
    const bool tall = roomCover::tall().count(id) > 0;
    const double depthReach = tall ? 1.3 : 1.0;
    const double sideReach = tall ? 0.75 : 0.6;
    const double c = static_cast<double>(at.column) + 0.5;
    const double r = static_cast<double>(at.row) + 0.5;
    // Measures the piece's tile centre against the spot along the view direction and across it.
    // For a spot at (1.5, 1.5) and a piece on tile (2, 2), ahead is (5 - 3) / 2 = 1 and sideways
    // is 0. A tall piece hides the spot, as 1 < 1.3, but a low one does not, as its reach of 1.0
    // is exclusive.
    const double ahead = (c + r - (spot.column + spot.row)) / 2;
    const double sideways = (c - r) - (spot.column - spot.row);
    if (0 < ahead && ahead < depthReach && std::fabs(sideways) < sideReach) return true;
  }
  return false;
}

std::optional<WorkArea> CompanionFloor::workArea() const {
  const auto laptop = placements_.find(WorkArea::pieceID);
  if (laptop == placements_.end()) return std::nullopt;
  return WorkArea(laptop->second, grid_, placements_, kept_);
}

std::optional<CompanionSpot> CompanionFloor::desk() const {
  const std::optional<WorkArea> area = workArea();
  if (!area) return std::nullopt;
  const CompanionSpot& named = CompanionSpot::laptop();
  const WorkArea::Point seat = area->seat();
  // The seat keeps the "laptop" id wherever the laptop stands, because isPerch and the desk rule
  // in RoomCompanions::place recognise the desk by that id.
  CompanionSpot candidate{named.id, seat.column, seat.row, {}, named.required, area->seatFacing(), false};
  // The named spot is drawn for the standard seat; keep it exactly there so
  // the standard room's desk matches the art rather than a recomputed point.
  if (tile(candidate) == tile(named) && area->seatSide == Facing::frontLeft) return named;
  return candidate;
}

std::optional<CompanionSpot> CompanionFloor::spot(const Spot& spot, std::string_view following) const {
  const auto placed = placements_.find(following);
  if (placed == placements_.end()) return std::nullopt;
  const Piece* piece = PieceCatalogue::standard().piece(following);
  if (!piece) return spot;
  // The offset is a whole number of tiles. With a home at (2, 2) and the piece now at (4, 1) it is
  // (2, -1), so a spot at (1.3, 2.2) moves to (3.3, 1.2). Its id stays the same, but it no longer
  // equals the unmoved spot.
  const int64_t columns = saturating::subtract(placed->second.column, piece->placement.column);
  const int64_t rows = saturating::subtract(placed->second.row, piece->placement.row);
  if (columns == 0 && rows == 0) return spot;
  CompanionSpot moved = spot;
  moved.column += static_cast<double>(columns);
  moved.row += static_cast<double>(rows);
  return moved;
}

}  // namespace vessamire
