// The isometric geometry of the room: from the floor's grid and a theme's
// metrics, the picture's size, where floor points, pieces, tiles and wall
// panels are drawn, which tile lies under the pointer, and how the picture
// fits a view (`SceneFit`). Pure arithmetic on a value fixed at construction.
//
// Scene units, x to the right and y downward from the top-left corner of the
// room's bounding box. The floor is a diamond whose back corner (where the
// two back walls meet) is `backCorner()`; columns grow toward the lower
// right, rows toward the lower left. The right wall stands on row 0, the left
// wall on column 0.
//
//   const SceneLayout layout(RoomGrid{5, 5}, SceneMetrics::standard());
//   layout.anchor(placement);             // where the piece stands
//   layout.tile({x, y});                  // the tile under a point, if any
//
// Every call is defined for any grid and any metrics fields: hit tests give
// no tile for points that are not finite (or whose tile number would not fit
// 64 bits), and the lists are bounded (`Limits`).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Foundation/Geometry.h"
#include "Scene/RoomGrid.h"
#include "Scene/SceneMetrics.h"
#include "Scene/SceneWall.h"

namespace vessamire {

// One scale and one origin: how scene units map into a view's points.
struct SceneFit {
  double scale = 0;  // view points per scene unit
  Point origin;      // where the room's (0, 0) lands in the view

  // The rectangle (made positive) in view points.
  Rect rect(const Rect& scene) const;

  friend bool operator==(const SceneFit&, const SceneFit&) = default;
};

class SceneLayout {
 public:
  using Wall = SceneWall;

  // A drawing standing with its back against a wall: `foot` is the point of
  // the drawing, from its top-left corner, that sits on the wall's foot line;
  // `reach` the least horizontal distance kept between it and either end of
  // the wall.
  struct WallBacking {
    Wall wall = Wall::left;
    Point foot;
    double reach = 0;

    friend bool operator==(const WallBacking&, const WallBacking&) = default;
  };

  struct Limits {
    // Most panels `wallPanelRects` gives for one wall.
    int64_t panels;
    // Most columns and most rows `floorTileRects` covers.
    int64_t floorSide;
    static const Limits standard;
  };

  SceneLayout(RoomGrid grid, SceneMetrics metrics);

  const RoomGrid& grid() const { return grid_; }
  const SceneMetrics& metrics() const { return metrics_; }
  // The bounding box of walls, floor and floor slab.
  Size roomSize() const { return roomSize_; }
  Point backCorner() const { return backCorner_; }

  // Floor lattice point (column, row); a tile's centre is (c + 0.5, r + 0.5).
  Point floorPoint(double column, double row) const;
  // Where a piece stands (tile centre) or hangs (middle of its tile's edge on
  // its wall's foot line).
  Point anchor(const RoomPlacement& placement) const;
  // Back, right, front and left corners of the tile.
  std::array<Point, 4> tileOutline(int64_t column, int64_t row) const;
  // The wall panel behind a wall placement there (column 0: left wall, else
  // right): the foot edge's far and near ends raised by the wall's height,
  // then the near and far ends on the foot line.
  std::array<Point, 4> wallOutline(int64_t column, int64_t row) const;

  // The tile whose diamond holds the point (possibly outside the grid); none
  // for a point that is not finite or whose tile number does not fit 64 bits.
  std::optional<RoomTile> tile(Point point) const;
  // The wall tile under x: the right wall's columns 1 … C − 1 at and right of
  // the back corner (when C > 1), else the left wall's rows 0 … max(R − 1, 0).
  // None only when x (or its distance in tiles) is not finite.
  std::optional<RoomTile> wallTile(double x) const;
  // `wallTile` of the point's x for a wall placement, else `tile`.
  std::optional<RoomTile> dropTile(const RoomPlacement& placement, Point standingAt) const;
  // The tile under the anchor moved by the drag.
  std::optional<RoomTile> dropTile(const RoomPlacement& placement, Size draggedBy) const;
  // Where a dragged piece is shown: it slides from its anchor to the pointer
  // (grabbed at `grabbedAt`, moved by `draggedBy`) as the drag grows.
  Point heldPoint(const RoomPlacement& placement, Point grabbedAt, Size draggedBy) const;

  // One rectangle per tile of the grid, back to front (column + row, then
  // column), the top edge centred on the tile's back corner.
  std::vector<Rect> floorTileRects(Size tileSize) const;
  // The panel rectangles along a wall, from the back corner outward, the
  // first starting at the back corner and the last ending at the far end.
  std::vector<Rect> wallPanelRects(Wall wall, Size panelSize) const;

  // How far below its anchor a standing piece's drawing reaches.
  double standingDrop(double baseWidth) const;
  // The rectangle of a piece's drawing: backed against a wall when a backing
  // and a size are given, else centred on the anchor (reflected about the
  // anchor's x when mirrored), its bottom `standingDrop` below it (0 for a
  // wall piece). An absent size is a square halfW wide.
  Rect spriteRect(const RoomPlacement& placement, std::optional<Size> spriteSize, bool mirrored, double baseWidth,
                  std::optional<WallBacking> backing) const;
  // A drawing whose foot sits on the backing wall's foot line at the piece's
  // place along it, kept `reach` from both ends.
  Rect backedRect(const RoomPlacement& placement, Size spriteSize, const WallBacking& backing) const;
  static double mirroredLeft(double x, double width) { return sceneLayout::mirroredLeft(x, width); }

  // The largest scale that shows the whole room in the view, snapped to whole
  // device pixels unless that loses more than a third, the room centred on
  // whole device pixels; scale 0 when either size is not positive.
  SceneFit fit(Size view, double displayScale) const;

  friend bool operator==(const SceneLayout&, const SceneLayout&) = default;

 private:
  double halfWidth() const { return metrics_.tileWidth / 2.0; }
  double halfHeight() const { return metrics_.tileHeight / 2.0; }

  RoomGrid grid_;
  SceneMetrics metrics_;
  Size roomSize_;
  Point backCorner_;
};

inline const SceneLayout::Limits SceneLayout::Limits::standard{4096, 256};

}  // namespace vessamire
