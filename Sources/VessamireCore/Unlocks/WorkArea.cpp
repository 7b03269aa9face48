/*
 * Chooses the seat beside the laptop and a spot for the tray, all in the constructor. It gathers
 * the tiles that standing pieces take, picks the first free side for the seat, then scores tray
 * spots, lower being better: a few preferred offsets first, then every tile centre if none of them
 * scores 0. The seat side must be settled before any tray work, because feet() and turned() depend
 * on it. The other methods derive their answers from the stored results.
 */
#include "Unlocks/WorkArea.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "Foundation/Saturating.h"
#include "Scene/RoomCover.h"

namespace vessamire {

namespace {

// The two collections differ on purpose: tiles answers whether a spot is taken, cells whether
// something in front would be drawn over it. The laptop is only in cells, since Scorer::blocks
// tests its tile separately.
struct Standing {
  struct Cell {
    RoomTile tile;
    bool tall = false;
  };
  std::set<RoomTile> tiles;  // every tile a standing piece takes
  std::vector<Cell> cells;   // tiles whose drawings may hide a point behind them
};

Standing standing(const WorkArea::Placements& pieces, RoomTile laptop) {
  Standing result;
  result.cells.push_back({laptop, false});
  for (const auto& [id, placement] : pieces) {
    if (id == WorkArea::pieceID || placement.layer != RoomPlacement::Layer::object) continue;
    const bool tall = roomCover::tall().count(id) > 0;
    for (const RoomTile& tile : roomCover::coveredTiles(id, placement)) {
      result.tiles.insert(tile);
      result.cells.push_back({tile, tall});
    }
    // The piece's own tile is taken even if coveredTiles does not list it.
    result.tiles.insert(placement.tile());
  }
  return result;
}

// A point (along, across) relative to the laptop at (c, r), turned so that
// "across" points away from the laptop towards the seat side.
WorkArea::Point turned(Facing side, double c, double r, double along, double across) {
  // With the laptop at (4, 3), the offset (-0.5, 0.98) becomes (3.5, 3.98) for frontLeft and (3.5,
  // 3.02) for backRight. The back sides measure from the tile's far edge, hence the 1 - across.
  switch (side) {
    case Facing::frontLeft: return {c + along, r + across};
    case Facing::frontRight: return {c + across, r + along};
    case Facing::backLeft: return {c + 1 - across, r + along};
    case Facing::backRight: return {c + along, r + 1 - across};
  }
  return {c, r};
}

RoomTile tileOf(WorkArea::Point point) {
  // Floor, not truncation: -0.2 must give tile -1, outside the grid, and not tile 0.
  return {saturating::floorToInt64(point.column), saturating::floorToInt64(point.row)};
}

// Holds references to the constructor's arguments and locals, so it must not outlive that call.
struct Scorer {
  const RoomGrid& grid;
  RoomTile laptop;
  const Standing& around;
  const std::set<RoomTile>& covered;
  std::optional<RoomTile> seat;
  WorkArea::Point feet;

  bool blocks(RoomTile tile) const {
    return !grid.contains(tile) || tile == laptop || around.tiles.count(tile) || covered.count(tile);
  }

  // Penalties: 4 for an unusable tile, 2 for lying within the companion's body, 1 for being
  // hidden. The last two add up to 3, so any usable spot beats any unusable one.
  int score(WorkArea::Point point) const {
    const RoomTile tile = tileOf(point);
    // The seat tile is refused here but not in blocks; without a seat the comparison is simply
    // true.
    const bool usable = !blocks(tile) && tile != seat;
    const double across = (point.column - point.row) - (feet.column - feet.row);
    const double depth = ((point.column + point.row) - (feet.column + feet.row)) / 2;
    // column - row runs sideways on screen and column + row towards the viewer. For a frontLeft
    // seat the first tray offset lies at across -0.88, just outside the 0.85 limit.
    const bool inBody = std::fabs(across) < 0.85 && -1.5 < depth && depth < 0.3;
    int total = (usable ? 0 : 4) + (inBody ? 2 : 0);
    for (const auto& cell : around.cells) {
      // A cell on the point's own tile has already cost 4 through blocks.
      if (cell.tile == tile) continue;
      const double uc = static_cast<double>(cell.tile.column) + 0.5;
      const double ur = static_cast<double>(cell.tile.row) + 0.5;
      const double ahead = ((uc + ur) - (point.column + point.row)) / 2;
      // Only a cell nearer the viewer can hide the point. Seen from a tile's centre, the piece at
      // one column and one row more is exactly 1 ahead: a tall one hides the point (1 < 1.3), a
      // low one does not.
      if (0 < ahead && ahead < (cell.tall ? 1.3 : 1.0) &&
          std::fabs((uc - ur) - (point.column - point.row)) < (cell.tall ? 0.75 : 0.6)) {
        total += 1;
        break;
      }
    }
    return total;
  }
};

}  // namespace

WorkArea::WorkArea(const RoomPlacement& laptopPlacement, const RoomGrid& grid, const Placements& pieces,
                   const std::set<RoomTile>& covered)
    : laptop(laptopPlacement) {
  const RoomTile laptopTile = laptop.tile();
  const Standing around = standing(pieces, laptopTile);

  const Facing screen = screenSide();
  const Facing sides[] = {screen, facing::mirrored(screen), facing::quarterTurn(screen),
                          facing::mirrored(facing::quarterTurn(screen))};
  // Stays the screen side when all four are taken, so the tray and feet still have a side to work
  // from while seatTile remains empty.
  seatSide = screen;
  for (Facing side : sides) {
    const RoomTile tile = stepped(laptopTile, side);
    if (grid.contains(tile) && !around.tiles.count(tile) && !covered.count(tile)) {
      seatSide = side;
      seatTile = tile;
      break;
    }
  }

  const double c = static_cast<double>(laptop.column);
  const double r = static_cast<double>(laptop.row);
  // Keeps the tray 0.3 from the edges: 10 columns allow up to 9.7. The outer max keeps the upper
  // bound from falling below 0.3, which std::clamp further down requires.
  const double maxColumn = std::max(static_cast<double>(grid.columns) - 0.3, 0.3);
  const double maxRow = std::max(static_cast<double>(grid.rows) - 0.3, 0.3);
  const Scorer scorer{grid, laptopTile, around, covered, seatTile, feet()};

  std::optional<Point> best;
  int bestScore = 0;
  for (const Point& offset : trayOffsets) {
    const Point point = turned(seatSide, c, r, offset.column, offset.row);
    if (!(0.3 <= point.column && point.column <= maxColumn && 0.3 <= point.row && point.row <= maxRow)) continue;
    const int score = scorer.score(point);
    // Strictly less, so among equal scores the earlier offset wins.
    if (!best || score < bestScore) {
      best = point;
      bestScore = score;
      if (score == 0) break;
    }
  }

  // Every tile centre, nearest the feet on screen first, then by row and
  // column. Only a strictly better score displaces a preferred point.
  if (!best || bestScore > 0) {
    const Point feetPoint = scorer.feet;
    std::optional<std::tuple<int, double, int64_t, int64_t>> bestFallback;
    for (int64_t row = 0; row < grid.rows; ++row) {
      for (int64_t column = 0; column < grid.columns; ++column) {
        const Point point{static_cast<double>(column) + 0.5, static_cast<double>(row) + 0.5};
        const double across = (point.column - point.row) - (feetPoint.column - feetPoint.row);
        const double depth = ((point.column + point.row) - (feetPoint.column + feetPoint.row)) / 2;
        // Tuples compare from left to right: distance matters only between equal scores, and row
        // and column settle exact ties.
        const auto key = std::make_tuple(scorer.score(point), std::sqrt(across * across + depth * depth), row, column);
        if (!bestFallback || key < *bestFallback) bestFallback = key;
      }
    }
    if (bestFallback && (!best || std::get<0>(*bestFallback) < bestScore)) {
      bestScore = std::get<0>(*bestFallback);
      // Element 3 is the column and element 2 the row, because the key sorts by row first.
      best = Point{static_cast<double>(std::get<3>(*bestFallback)) + 0.5, static_cast<double>(std::get<2>(*bestFallback)) + 0.5};
    }
  }

  if (best) {
    trayColumn = best->column;
    trayRow = best->row;
    trayIsClear = bestScore == 0;
  } else {
    // Reached only when the grid has no tiles, as otherwise the search above always yields a spot.
    const Point first = turned(seatSide, c, r, trayOffsets[0].column, trayOffsets[0].row);
    trayColumn = std::clamp(first.column, 0.3, maxColumn);
    trayRow = std::clamp(first.row, 0.3, maxRow);
    trayIsClear = false;
  }
  // Needs the final tray position. A tray on the free seat tile does not count as lying on a
  // piece.
  trayIsOnAPiece = scorer.blocks(trayTile());
}

// A point within the laptop's tile or just behind it: for a laptop at (4, 3) and frontLeft it is
// (4.15, 3.75), while feet() gives (4.5, 4.1), across the edge in the seat tile.
WorkArea::Point WorkArea::seat() const {
  const double c = static_cast<double>(laptop.column);
  const double r = static_cast<double>(laptop.row);
  switch (seatSide) {
    case Facing::frontLeft: return {c + 0.15, r + 0.75};
    case Facing::frontRight: return {c + 0.75, r + 0.15};
    case Facing::backLeft: return {c + 1 - 0.9, r + 0.5};
    case Facing::backRight: return {c + 0.5, r + 1 - 0.9};
  }
  return {c, r};
}

// Only the two front facings are ever returned, also for seats on the back sides.
Facing WorkArea::seatFacing() const {
  switch (seatSide) {
    case Facing::frontLeft:
    case Facing::backLeft: return Facing::frontRight;
    case Facing::frontRight:
    case Facing::backRight: return Facing::frontLeft;
  }
  return Facing::frontLeft;
}

WorkArea::Point WorkArea::feet() const {
  const double c = static_cast<double>(laptop.column);
  const double r = static_cast<double>(laptop.row);
  switch (seatSide) {
    case Facing::frontLeft: return {c + 0.5, r + 1.1};
    case Facing::frontRight: return {c + 1.1, r + 0.5};
    case Facing::backLeft: return {c + 1 - 1.2, r + 0.5};
    case Facing::backRight: return {c + 0.5, r + 1 - 1.2};
  }
  return {c, r};
}

Facing WorkArea::screenSide() const { return laptop.facing.value_or(Facing::frontLeft); }

RoomTile WorkArea::trayTile() const { return tileOf(tray()); }

// Holds at most two tiles, and one if seat and tray share a tile.
std::set<RoomTile> WorkArea::tiles() const {
  std::set<RoomTile> result;
  if (seatTile) result.insert(*seatTile);
  if (!trayIsOnAPiece) result.insert(trayTile());
  return result;
}

}  // namespace vessamire
