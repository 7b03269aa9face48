// The working spot by the laptop, worked out from where the laptop stands
// and what stands around it: the side and tile a companion sits on (the
// seat), where the desk tray lies on the floor, and whether the tray is
// clear. A value computed on demand; nothing of it is stored.
//
//   WorkArea area(laptop, catalogue.grid, placementsByID, keptTiles);
//   for (RoomTile tile : area.tiles()) { /* keep clear of standing pieces */ }
//
// Positions are in tile units (tile (c, r) has its centre at (c + 0.5,
// r + 0.5)). Every choice among equals is deterministic. Building one costs
// time proportional to the grid's tile count (every tile is a fallback spot
// for the tray).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Scene/Facing.h"
#include "Scene/RoomGrid.h"

namespace vessamire {

struct WorkArea {
  static constexpr std::string_view pieceID = "laptop";

  struct Point {
    double column = 0;
    double row = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  // Tray spots tried first, as (along, across) offsets turned by the seat side.
  static constexpr std::array<Point, 7> trayOffsets = {
      Point{-0.5, 0.98}, Point{1.5, 0.98}, Point{-0.5, 1.5}, Point{1.5, 1.5},
      Point{-0.5, -0.5}, Point{1.5, -0.5}, Point{0.5, -0.5}};

  using Placements = std::map<std::string, RoomPlacement, std::less<>>;

  // `pieces` are the placements of the room's pieces by id (an entry under
  // `pieceID` is ignored); `covered` are tiles neither the seat nor the tray
  // may take.
  WorkArea(const RoomPlacement& laptop, const RoomGrid& grid, const Placements& pieces, const std::set<RoomTile>& covered);

  RoomPlacement laptop;
  Facing seatSide = Facing::frontLeft;   // the laptop's side the companion sits on
  std::optional<RoomTile> seatTile;       // none when no side is free
  bool trayIsOnAPiece = false;  // tray tile outside, the laptop's, taken or covered
  bool trayIsClear = false;     // the tray found a spot with the best score
  double trayColumn = 0;
  double trayRow = 0;

  // The companion's sitting point, and the way it then faces.
  Point seat() const;
  Facing seatFacing() const;
  // The seated companion's feet.
  Point feet() const;
  // The laptop's facing, front-left when it has none.
  Facing screenSide() const;
  Point tray() const { return {trayColumn, trayRow}; }
  // (⌊trayColumn⌋, ⌊trayRow⌋), saturating.
  RoomTile trayTile() const;
  // The tiles to keep clear: the seat tile if any, and the tray tile unless
  // the tray lies on a piece.
  std::set<RoomTile> tiles() const;

  friend bool operator==(const WorkArea&, const WorkArea&) = default;
};

}  // namespace vessamire
