/*
 * Converts between grid cells and picture positions with one linear map. The constructor derives
 * the room's size and back corner from the grid and metrics. floorPoint scales column minus row
 * and column plus row by half a tile, the anchors and outlines build on it, and tile inverts it.
 * Drags and unbacked sprites start from the anchor, while backed sprites and wall panels are
 * measured horizontally from the back corner along a wall's foot line. fit needs just the finished
 * room size and yields the scale and origin that SceneFit::rect applies.
 */
#include "Scene/SceneLayout.h"

#include <algorithm>
#include <cmath>

namespace vessamire {

namespace {

// 2^63 is exact as a double, while the largest int64_t is not and would round up to it. That is
// why the upper test below is >= and the lower one a strict <.
constexpr double sceneLayoutTwoTo63 = 9223372036854775808.0;

// ⌊x⌋ when it is finite and fits 64 bits.
std::optional<int64_t> flooredInt64(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double floored = std::floor(x);
  // Converting an out-of-range double to int64_t is undefined, so the range is tested on the
  // double first.
  if (floored < -sceneLayoutTwoTo63 || floored >= sceneLayoutTwoTo63) return std::nullopt;
  return static_cast<int64_t>(floored);
}

// ⌊x⌋ limited to least … most, limited as a real before converting.
int64_t flooredWithin(double x, int64_t least, int64_t most) {
  const double floored = std::floor(x);
  // The negated comparison also sends NaN to least.
  if (!(floored > static_cast<double>(least))) return least;
  if (floored >= static_cast<double>(most)) return most;
  return static_cast<int64_t>(floored);
}

// Each count becomes a double before the two are added, so huge grids cannot overflow an integer
// sum, and a negative count adds nothing.
double sceneLayoutNonNegative(int64_t value) { return static_cast<double>(std::max<int64_t>(value, 0)); }

}  // namespace

Rect SceneFit::rect(const Rect& scene) const {
  const Rect r = scene.standardized();
  return Rect(origin.x + scale * r.origin.x, origin.y + scale * r.origin.y, scale * r.size.width,
              scale * r.size.height);
}

SceneLayout::SceneLayout(RoomGrid grid, SceneMetrics metrics) : grid_(grid), metrics_(std::move(metrics)) {
  // A 5 by 5 grid with the standard metrics has span 10, so the room is 510 wide and 265 + 108 +
  // 17 = 390 high, with its back corner at (255, 108).
  const double span = sceneLayoutNonNegative(grid_.columns) + sceneLayoutNonNegative(grid_.rows);
  roomSize_ = {halfWidth() * span, halfHeight() * span + metrics_.wallHeight + metrics_.floorDepth};
  backCorner_ = {halfWidth() * sceneLayoutNonNegative(grid_.rows), static_cast<double>(metrics_.wallHeight)};
}

Point SceneLayout::floorPoint(double column, double row) const {
  return {backCorner_.x + (column - row) * halfWidth(), backCorner_.y + (column + row) * halfHeight()};
}

Point SceneLayout::anchor(const RoomPlacement& placement) const {
  const double column = static_cast<double>(placement.column);
  const double row = static_cast<double>(placement.row);
  // Wall pieces in column 0 hang on the left wall, the corner tile (0, 0) included, so the right
  // wall's own tiles begin at column 1. wallOutline and wallTile keep the same rule.
  if (placement.layer != RoomPlacement::Layer::wall) return floorPoint(column + 0.5, row + 0.5);
  if (placement.column != 0) return floorPoint(column + 0.5, 0);
  return floorPoint(0, row + 0.5);
}

std::array<Point, 4> SceneLayout::tileOutline(int64_t column, int64_t row) const {
  const double c = static_cast<double>(column);
  const double r = static_cast<double>(row);
  return {floorPoint(c, r), floorPoint(c + 1, r), floorPoint(c + 1, r + 1), floorPoint(c, r + 1)};
}

std::array<Point, 4> SceneLayout::wallOutline(int64_t column, int64_t row) const {
  const double c = static_cast<double>(column);
  const double r = static_cast<double>(row);
  const bool left = column == 0;
  const Point near = left ? floorPoint(0, r) : floorPoint(c, 0);
  const Point far = left ? floorPoint(0, r + 1) : floorPoint(c + 1, 0);
  const double height = metrics_.wallHeight;
  return {Point{far.x, far.y - height}, Point{near.x, near.y - height}, near, far};
}

std::optional<RoomTile> SceneLayout::tile(Point point) const {
  // Inverse of floorPoint: u is column minus row and v is column plus row. With the 5 by 5
  // standard room, (306, 161) gives u = 1 and v = 2, so column 1.5 and row 0.5 floor to tile (1,
  // 0). A tile side of 0 makes a quotient infinite or NaN, which flooredInt64 turns into no tile.
  const double u = (point.x - backCorner_.x) / halfWidth();
  const double v = (point.y - backCorner_.y) / halfHeight();
  const auto column = flooredInt64((u + v) / 2);
  const auto row = flooredInt64((v - u) / 2);
  if (!column || !row) return std::nullopt;
  return RoomTile{*column, *row};
}

std::optional<RoomTile> SceneLayout::wallTile(double x) const {
  const double u = (x - backCorner_.x) / halfWidth();
  if (!std::isfinite(u)) return std::nullopt;
  // The lower limit of 1 skips the corner tile, which belongs to the left wall: u = 0.4 gives
  // column 1. With a single column, points right of the corner fall through to row 0 of the left
  // wall.
  if (u >= 0 && grid_.columns > 1) return RoomTile{flooredWithin(u, 1, grid_.columns - 1), 0};
  // Not max(rows - 1, 0): that subtraction overflows for the most negative
  // row count a grid may be read with.
  return RoomTile{0, flooredWithin(-u, 0, grid_.rows > 0 ? grid_.rows - 1 : 0)};
}

std::optional<RoomTile> SceneLayout::dropTile(const RoomPlacement& placement, Point standingAt) const {
  if (placement.layer == RoomPlacement::Layer::wall) return wallTile(standingAt.x);
  return tile(standingAt);
}

std::optional<RoomTile> SceneLayout::dropTile(const RoomPlacement& placement, Size draggedBy) const {
  // The drag moves the anchor and not the pointer's position, so the target does not depend on
  // where the drawing was grabbed.
  return dropTile(placement, anchor(placement).offset(draggedBy));
}

Point SceneLayout::heldPoint(const RoomPlacement& placement, Point grabbedAt, Size draggedBy) const {
  const Point a = anchor(placement);
  const double distance = (a - grabbedAt).magnitude();
  // k is the share of the grab offset still kept. With the anchor 40 from the grab point, a drag
  // of 10 gives 0.75, so the piece trails the pointer by 30; from a drag of 40 on it sits at the
  // pointer. A zero distance skips the division.
  const double k = distance > 0 ? std::max(1 - draggedBy.magnitude() / distance, 0.0) : 0.0;
  return grabbedAt.offset(draggedBy) + (a - grabbedAt) * k;
}

std::vector<Rect> SceneLayout::floorTileRects(Size tileSize) const {
  // Both sides are limited before they are multiplied for the reserve, which keeps the product at
  // 65,536 or less.
  const int64_t columns = std::min(grid_.columns, Limits::standard.floorSide);
  const int64_t rows = std::min(grid_.rows, Limits::standard.floorSide);
  std::vector<Rect> rects;
  if (columns < 1 || rows < 1) return rects;
  rects.reserve(static_cast<size_t>(columns * rows));
  for (int64_t depth = 0; depth <= columns + rows - 2; ++depth) {
    // Walks one diagonal of equal column + row; the bounds keep both numbers inside the grid. For
    // 3 columns and 2 rows, depth 2 runs over columns 1 and 2, giving tiles (1, 1) and (2, 0).
    for (int64_t column = std::max<int64_t>(0, depth - (rows - 1)); column <= std::min(depth, columns - 1); ++column) {
      const double c = static_cast<double>(column);
      const double r = static_cast<double>(depth - column);
      rects.emplace_back(std::floor(backCorner_.x + (c - r) * halfWidth() - tileSize.width / 2),
                         std::floor(backCorner_.y + (c + r) * halfHeight()), tileSize.width, tileSize.height);
    }
  }
  return rects;
}

std::vector<Rect> SceneLayout::wallPanelRects(Wall wall, Size panelSize) const {
  const int64_t tiles = wall == Wall::right ? grid_.columns : grid_.rows;
  const double w = panelSize.width;
  const double h = panelSize.height;
  std::vector<Rect> rects;
  if (tiles < 1 || !(w >= 1)) return rects;
  const double length = halfWidth() * static_cast<double>(tiles);
  const double needed = std::ceil(length / w);
  // The limit is applied to the double before the cast, and a NaN fails both tests and gives one
  // panel.
  const int64_t count = needed >= static_cast<double>(Limits::standard.panels) ? Limits::standard.panels
                        : needed >= 1                                       ? static_cast<int64_t>(needed)
                                                                            : 1;
  const double slope = halfHeight() / halfWidth();
  rects.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    // Panels are spread evenly and overlap where they do not fit exactly. A wall 255 long with
    // panels 100 wide needs 3, at offsets 0, 78 and 155. A single panel skips the division by
    // count - 1.
    const double u = count > 1 ? std::round((length - w) * static_cast<double>(i) / static_cast<double>(count - 1)) : 0;
    const double x = wall == Wall::right ? backCorner_.x + u : backCorner_.x - u - w;
    // Puts the panel's bottom edge level with the foot line at the panel's outer end, u + w from
    // the corner.
    const double y = std::round(backCorner_.y + slope * u - (h - w * slope));
    rects.emplace_back(x, y, w, h);
  }
  return rects;
}

double SceneLayout::standingDrop(double baseWidth) const {
  const double quarter = baseWidth > 0 ? baseWidth / 4 : 0;  // NaN counts as no base
  // With the standard half height of 26.5, a base of 80 drops 20 and a base of 200 is held to 26.
  return std::floor(std::min(halfHeight(), quarter));
}

Rect SceneLayout::spriteRect(const RoomPlacement& placement, std::optional<Size> spriteSize, bool mirrored,
                             double baseWidth, std::optional<WallBacking> backing) const {
  if (backing && spriteSize) return backedRect(placement, *spriteSize, *backing);
  const Point a = anchor(placement);
  const Size s = spriteSize.value_or(Size{halfWidth(), halfWidth()});
  const double drop = placement.layer == RoomPlacement::Layer::wall ? 0 : standingDrop(baseWidth);
  double left = std::floor(a.x - s.width / 2);
  // Reflects the already floored edge, so the mirrored drawing is an exact mirror image. With the
  // anchor at 306 and width 51, left 280 becomes 281.
  if (mirrored) left = 2 * a.x - s.width - left;
  const double top = std::floor(a.y) + drop - s.height;
  return Rect(left, top, s.width, s.height);
}

Rect SceneLayout::backedRect(const RoomPlacement& placement, Size spriteSize, const WallBacking& backing) const {
  const bool right = backing.wall == Wall::right;
  const double along = right ? static_cast<double>(placement.column) : static_cast<double>(placement.row);
  const double s = std::fabs((along + 0.5) * halfWidth());
  const double length = std::fabs(static_cast<double>(right ? grid_.columns : grid_.rows) * halfWidth());
  const double reach = backing.reach;
  // On a wall 255 long with reach 60, a distance of 25.5 is raised to 60 and 229.5 lowered to 195.
  // If the wall is shorter than twice the reach, the distance is the reach itself.
  const double v = std::min(std::max(length - reach, reach), std::max(reach, s));
  const Point foot{right ? backCorner_.x + v : backCorner_.x - v, backCorner_.y + v * (halfHeight() / halfWidth())};
  return Rect(std::floor(foot.x - backing.foot.x), std::floor(foot.y - backing.foot.y), spriteSize.width,
              spriteSize.height);
}

SceneFit SceneLayout::fit(Size view, double displayScale) const {
  const double s = displayScale > 1 ? displayScale : 1;
  if (!(view.width > 0) || !(view.height > 0) || !(roomSize_.width > 0) || !(roomSize_.height > 0)) {
    return SceneFit{0, Point{0, 0}};
  }
  double k = std::min(view.width / roomSize_.width, view.height / roomSize_.height);
  const double snapped = std::floor(s * k) / s;
  // At display scale 2, k = 1.3 snaps to 1. At display scale 1, k = 0.7 would snap to 0, so it
  // stays as it is.
  if (k * 2 / 3 <= snapped) k = snapped;
  return SceneFit{k, Point{std::floor(s * (view.width - roomSize_.width * k) / 2) / s,
                           std::floor(s * (view.height - roomSize_.height * k) / 2) / s}};
}

}  // namespace vessamire
