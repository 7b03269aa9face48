// The room floor as companion placement and the keeper's walks see it: the
// grid, where each placed piece stands, which piece stands on each tile, and
// the tiles kept clear for companions. A plain value, equal field by field.
//
// `standing` is derived when the floor is built: for each object-layer
// placement, in ascending order of piece id, its anchor tile → its id (the
// first id in that order wins a shared tile). Floor and wall pieces stand on
// no tile, and only a piece's anchor tile counts, not the tiles its art
// covers (those are what `kept` is for).
//
//   CompanionFloor floor = CompanionFloor::standard({"laptop", "bed"});
//   if (auto desk = floor.desk()) seat(*desk);
//
// Coordinates may be any 64-bit value (they come from files): offsets and
// tiles of far-off pieces saturate instead of overflowing.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelStatus.h"
#include "Resident/CompanionSpot.h"
#include "Scene/RoomGrid.h"
#include "Unlocks/RoomItem.h"
#include "Unlocks/WorkArea.h"

namespace vessamire {

class CompanionFloor {
 public:
  using Tile = RoomTile;
  using Spot = CompanionSpot;
  using PieceIDs = CompanionSpot::PieceIDs;
  using Placements = std::map<std::string, RoomPlacement, std::less<>>;  // piece id → placement
  using Standing = std::map<Tile, std::string>;                          // tile → piece id

  // Negative grid sizes are taken as 0 (a floor without tiles).
  CompanionFloor(RoomGrid grid, Placements placements, std::set<Tile> kept);
  // Each item contributes its piece's id → the item's own placement; for an
  // id listed twice the first item wins.
  CompanionFloor(RoomGrid grid, const std::vector<RoomItem>& items, std::set<Tile> kept);

  // The standard room with the unlocked pieces at their catalogue places:
  // the standard catalogue's grid, and `standardKept()` kept.
  static CompanionFloor standard(const PieceIDs& unlocked);
  // The tiles the bed's art covers, kept clear in the standard room.
  static const std::set<Tile>& standardKept();

  const RoomGrid& grid() const { return grid_; }
  const Placements& placements() const { return placements_; }
  const Standing& standing() const { return standing_; }
  const std::set<Tile>& kept() const { return kept_; }

  // The placed piece ids.
  PieceIDs pieces() const;
  bool has(std::string_view pieceID) const { return placements_.find(pieceID) != placements_.end(); }
  // The piece standing on `tile`, if any.
  std::optional<std::string_view> standingOn(Tile tile) const;

  // The tile under a spot: (⌊column⌋, ⌊row⌋), saturating (NaN reads 0).
  static Tile tile(const Spot& spot);
  // Inside the grid with no piece standing on it; kept tiles count as free.
  bool isFree(Tile tile) const;
  // A spot on a piece: a piece stands on its tile, and it is not the "laptop"
  // spot (the desk seat is beside the laptop, not on it).
  bool isPerch(const Spot& spot) const;
  // A piece standing in front of the spot, within its reach (tall pieces
  // reach further), would cover a companion there. A piece on the spot's own
  // tile never hides it.
  bool isHidden(const Spot& spot) const;

  // The laptop's work area with this floor's pieces and kept tiles; none
  // without a placed "laptop".
  std::optional<WorkArea> workArea() const;
  // Where a working companion sits at the laptop: a spot named "laptop" at
  // the work area's seat, facing the seat's way. When the laptop seats it on
  // the front-left of tile (2, 2) this is exactly the named "laptop" spot.
  // None without a placed "laptop".
  std::optional<Spot> desk() const;
  // `spot` moved by as much as the piece stands off its catalogue home: none
  // when the piece is not placed; unchanged when the standard catalogue does
  // not know it or it stands at home.
  std::optional<Spot> spot(const Spot& spot, std::string_view following) const;

  // The single-tile spots for a status, besides the spots already offered:
  // every tile not under one of `besides` and not kept; a free tile gives a
  // "tile-" spot, one under a low piece without a footprint (and not the
  // laptop) an "over-" perch. Tile spots come first, then perches, each
  // sorted by a key, then row, then column: waiting, front first (−depth);
  // working, nearest the desk (front first without one); idle, back first
  // (depth); ended, nearest the bedside following the bed (back first
  // without a bed).
  std::vector<Spot> others(AgentPanelStatus status, const std::vector<Spot>& besides) const;

  friend bool operator==(const CompanionFloor&, const CompanionFloor&) = default;

 private:
  RoomGrid grid_;
  Placements placements_;
  Standing standing_;
  std::set<Tile> kept_;
};

}  // namespace vessamire
