/*
 * Checks the isometric geometry of a room: positions on floor and walls, the tile under a point,
 * dragging, tile and panel rectangles, sprite placement and the fit into a view. Many tests share
 * one constant 5 by 5 room with the standard metrics, and others build empty, huge or altered
 * rooms. Behind the expected numbers lies one projection: from the back corner, a step in column
 * adds (51, 26.5) and a step in row adds (-51, 26.5), the halves of a 102 by 53 tile. Rectangles
 * come out on whole coordinates, so the direction of rounding is part of what is pinned.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "GeometryPrinting.h"
#include "Scene/SceneLayout.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sceneLayoutTests {

using Layer = RoomPlacement::Layer;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Built on first use and then shared by reference; it is const, so no test can change the room for
// another.
const SceneLayout& standardRoom() {
  static const SceneLayout layout(RoomGrid{5, 5}, SceneMetrics::standard());
  return layout;
}

// Wraps the tile in an optional, so expectations compare directly with lookups that may find
// nothing.
std::optional<RoomTile> tile(int64_t column, int64_t row) { return RoomTile{column, row}; }

TEST(SceneLayout, StandardRoomSizeAndCorners) {
  const SceneLayout& room = standardRoom();
  // Width is (5 + 5) * 51 = 510. Height is the 108 wall, 10 * 26.5 of floor and the floor depth of
  // 17, together 390.
  EXPECT_EQ(room.roomSize(), (Size{510, 390}));
  EXPECT_EQ(room.backCorner(), (Point{255, 108}));
  EXPECT_EQ(room.floorPoint(0, 0), (Point{255, 108}));
  EXPECT_EQ(room.floorPoint(5, 0), (Point{510, 240.5}));
  EXPECT_EQ(room.floorPoint(0, 5), (Point{0, 240.5}));
  EXPECT_EQ(room.floorPoint(5, 5), (Point{255, 373}));
  // A negative count acts as zero. With no floor left, the height is 108 + 17 = 125 and the back
  // corner sits at x 0.
  const SceneLayout empty(RoomGrid{-3, 0}, SceneMetrics::standard());
  EXPECT_EQ(empty.roomSize(), (Size{0, 125}));
  EXPECT_EQ(empty.backCorner(), (Point{0, 108}));
}

TEST(SceneLayout, AnchorsAndOutlines) {
  const SceneLayout& room = standardRoom();
  // Floor and object pieces anchor at the centre of their tile, half a step along both axes: 108 +
  // 26.5 = 134.5.
  EXPECT_EQ(room.anchor({0, 0, Layer::floor, std::nullopt}), (Point{255, 134.5}));
  EXPECT_EQ(room.anchor({0, 0, Layer::object, std::nullopt}), (Point{255, 134.5}));
  // A wall piece anchors on the foot of the wall, halfway along its tile: 2.5 columns give 255 +
  // 127.5 and 108 + 66.25.
  EXPECT_EQ(room.anchor({2, 0, Layer::wall, std::nullopt}), (Point{382.5, 174.25}));
  EXPECT_EQ(room.anchor({0, 3, Layer::wall, std::nullopt}), (Point{76.5, 200.75}));
  const std::array<Point, 4> tileCorners = {Point{306, 134.5}, Point{357, 161}, Point{306, 187.5}, Point{255, 161}};
  EXPECT_EQ(room.tileOutline(1, 0), tileCorners);
  // Both walls list corners in the same order: far top, near top, near bottom, far bottom, as seen
  // from the back corner. Each top lies 108 above its bottom.
  const std::array<Point, 4> rightPanel = {Point{408, 79.5}, Point{357, 53}, Point{357, 161}, Point{408, 187.5}};
  EXPECT_EQ(room.wallOutline(2, 0), rightPanel);
  const std::array<Point, 4> leftPanel = {Point{51, 106}, Point{102, 79.5}, Point{102, 187.5}, Point{51, 214}};
  EXPECT_EQ(room.wallOutline(0, 3), leftPanel);
}

TEST(SceneLayout, TileUnderAPoint) {
  const SceneLayout& room = standardRoom();
  struct Case {
    Point point;
    std::optional<RoomTile> expected;
  };
  // The result is not held to the grid: (255, 100) lies above the back corner and gives -1, -1,
  // and the right corner gives column 5 of a room whose last is 4. Coordinates that are not
  // finite, or whose tile would not fit the integer type, give nothing.
  const Case cases[] = {
      {{255, 134.5}, tile(0, 0)},
      {{255, 108}, tile(0, 0)},
      {{255, 100}, tile(-1, -1)},
      {{510, 240.5}, tile(5, 0)},
      {{382.5, 174.25}, tile(2, 0)},
      {{nan, 100}, std::nullopt},
      {{100, inf}, std::nullopt},
      {{-inf, 100}, std::nullopt},
      {{1e300, 0}, std::nullopt},
      {{0, -1e300}, std::nullopt},
      {{1e6, 0}, tile(9799, -9804)},
  };
  for (const Case& c : cases) EXPECT_EQ(room.tile(c.point), c.expected) << c.point.x << ", " << c.point.y;
}

TEST(SceneLayout, WallTileUnderAnX) {
  const SceneLayout& room = standardRoom();
  struct Case {
    double x;
    std::optional<RoomTile> expected;
  };
  // Unlike the floor lookup, a finite x is held to the wall, so even 1e300 gives the last column.
  // Left of the corner the row counts: 200 is 55 away, 55 / 51 gives row 1. On the right the
  // column starts at 1, although x 255 is at distance 0; (0, 0) is the answer for 254, on the left
  // wall.
  const Case cases[] = {
      {255, tile(1, 0)},       {254, tile(0, 0)},    {1000, tile(4, 0)},   {-1000, tile(0, 4)},
      {330, tile(1, 0)},       {400, tile(2, 0)},    {200, tile(0, 1)},    {1e300, tile(4, 0)},
      {-1e300, tile(0, 4)},    {nan, std::nullopt},  {inf, std::nullopt},  {-inf, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(room.wallTile(c.x), c.expected) << c.x;

  const SceneLayout oneColumn(RoomGrid{1, 3}, SceneMetrics::standard());
  // With a single column there is no column 1 to start from, so the right wall yields column 0.
  for (double x : {-500.0, 0.0, 153.0, 500.0}) EXPECT_EQ(oneColumn.wallTile(x)->column, 0) << x;
  EXPECT_EQ(oneColumn.wallTile(500), tile(0, 0));

  // The last index must be count - 1 exactly, even where doubles can no longer tell neighbouring
  // integers apart.
  const SceneLayout huge(RoomGrid{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
                         SceneMetrics::standard());
  EXPECT_EQ(huge.wallTile(huge.backCorner().x + 1e300), tile(std::numeric_limits<int64_t>::max() - 1, 0));
  EXPECT_EQ(huge.wallTile(huge.backCorner().x - 1e300), tile(0, std::numeric_limits<int64_t>::max() - 1));

  // A grid read with the most negative row count has no left wall to speak
  // of: every x lands on its first tile.
  const SceneLayout negative(RoomGrid{2, std::numeric_limits<int64_t>::min()}, SceneMetrics::standard());
  EXPECT_EQ(negative.wallTile(-500), tile(0, 0));
  EXPECT_EQ(negative.wallTile(500), tile(1, 0));

  // The constructor raises a width below 2, so zero can only arrive by assignment. Both lookups
  // then answer nothing.
  SceneMetrics flat = SceneMetrics::standard();
  flat.tileWidth = 0;  // fields may change after construction
  const SceneLayout degenerate(RoomGrid{5, 5}, flat);
  EXPECT_EQ(degenerate.wallTile(10), std::nullopt);
  EXPECT_EQ(degenerate.tile({10, 10}), std::nullopt);
}

TEST(SceneLayout, DraggingAPiece) {
  const SceneLayout& room = standardRoom();
  const RoomPlacement floorPiece{0, 0, Layer::floor, std::nullopt};
  const RoomPlacement wallPiece{2, 0, Layer::wall, std::nullopt};
  // A Point is the place of the drop, while a Size is a movement added to the piece's anchor.
  // Moving (255, 134.5) by (102, 0) gives 1.5 columns and -0.5 rows, hence tile (1, -1). Wall
  // pieces ignore the vertical part.
  EXPECT_EQ(room.dropTile(floorPiece, Point{382.5, 174.25}), tile(2, 0));
  EXPECT_EQ(room.dropTile(wallPiece, Point{1000, 0}), tile(4, 0));
  EXPECT_EQ(room.dropTile(floorPiece, Size{102, 0}), tile(1, -1));
  EXPECT_EQ(room.dropTile(wallPiece, Size{-51, 300}), tile(1, 0));
  EXPECT_EQ(room.dropTile(floorPiece, Size{nan, 0}), std::nullopt);

  const Point anchor = room.anchor(floorPiece);  // (255, 134.5)
  const Point grabbed{265, 134.5};               // 10 away
  // The piece closes the gap to the pointer gradually: the 10 between anchor and grab point is
  // added in proportion to the distance dragged, and in full from 10 on. A drag of 5 adds half,
  // 255 + 5 = 260; a drag of (6, 8) is 10 long, 255 + 6 + 10 = 271. Without a drag the piece stays
  // on its anchor, and a grab on the anchor itself has no gap to divide by.
  EXPECT_EQ(room.heldPoint(floorPiece, grabbed, Size{0, 0}), anchor);
  EXPECT_EQ(room.heldPoint(floorPiece, grabbed, Size{0, 5}), (Point{260, 139.5}));
  EXPECT_EQ(room.heldPoint(floorPiece, grabbed, Size{6, 8}), (Point{271, 142.5}));
  EXPECT_EQ(room.heldPoint(floorPiece, grabbed, Size{30, 40}), (Point{295, 174.5}));
  EXPECT_EQ(room.heldPoint(floorPiece, anchor, Size{3, 4}), (Point{258, 138.5}));
}

TEST(SceneLayout, FloorTilesBackToFront) {
  const SceneLayout room(RoomGrid{2, 3}, SceneMetrics::standard());  // back corner (153, 108)
  // Tiles are ordered by column + row, then by column, so nearer tiles paint over farther ones.
  // Each drawing is centred on its tile's back corner and rounded down: 102 - 50 = 52, and 134.5
  // becomes 134.
  const std::vector<Rect> expected = {
      Rect(103, 108, 100, 60),  // (0, 0)
      Rect(52, 134, 100, 60),   // (0, 1)
      Rect(154, 134, 100, 60),  // (1, 0)
      Rect(1, 161, 100, 60),    // (0, 2)
      Rect(103, 161, 100, 60),  // (1, 1)
      Rect(52, 187, 100, 60),   // (1, 2)
  };
  EXPECT_EQ(room.floorTileRects(Size{100, 60}), expected);
  EXPECT_EQ(standardRoom().floorTileRects(Size{102, 53}).size(), 25u);
  EXPECT_TRUE(SceneLayout(RoomGrid{0, 5}, SceneMetrics::standard()).floorTileRects(Size{1, 1}).empty());
  EXPECT_TRUE(SceneLayout(RoomGrid{5, -1}, SceneMetrics::standard()).floorTileRects(Size{1, 1}).empty());
  // The full count of 2^80 tiles would not fit 64 bits, so each side is limited before
  // multiplying.
  const SceneLayout vast(RoomGrid{1LL << 40, 1LL << 40}, SceneMetrics::standard());
  const auto side = SceneLayout::Limits::standard.floorSide;
  EXPECT_EQ(vast.floorTileRects(Size{1, 1}).size(), static_cast<size_t>(side * side));
}

TEST(SceneLayout, WallPanels) {
  const SceneLayout& room = standardRoom();
  const auto right = room.wallPanelRects(SceneLayout::Wall::right, Size{60, 120});
  const auto left = room.wallPanelRects(SceneLayout::Wall::left, Size{60, 120});
  // Four panels of 60 would cover only 240 of the 255 long wall, so five overlap at steps of (255
  // - 60) / 4 = 48.75. The left wall mirrors the rounded right one: 352.5 goes up to 353 and its
  // counterpart 97.5 down to 97. The bottom of a panel meets the wall's foot at its far edge.
  const double rightX[] = {255, 304, 353, 401, 450};
  const double leftX[] = {195, 146, 97, 49, 0};
  const double y[] = {19, 45, 70, 95, 121};
  ASSERT_EQ(right.size(), 5u);
  ASSERT_EQ(left.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(right[i], Rect(rightX[i], y[i], 60, 120)) << i;
    EXPECT_EQ(left[i], Rect(leftX[i], y[i], 60, 120)) << i;
  }
  // A panel wider than the wall is still placed once, starting at the corner and keeping its size.
  EXPECT_EQ(room.wallPanelRects(SceneLayout::Wall::right, Size{300, 120}), std::vector<Rect>{Rect(255, 144, 300, 120)});
  EXPECT_TRUE(room.wallPanelRects(SceneLayout::Wall::right, Size{0.5, 120}).empty());
  EXPECT_TRUE(room.wallPanelRects(SceneLayout::Wall::right, Size{nan, 120}).empty());
  EXPECT_TRUE(SceneLayout(RoomGrid{0, 5}, SceneMetrics::standard()).wallPanelRects(SceneLayout::Wall::right, Size{60, 1}).empty());

  SceneMetrics stretched = SceneMetrics::standard();
  stretched.tileWidth = std::numeric_limits<int>::max();  // fields may change after construction
  const SceneLayout wide(RoomGrid{1LL << 40, 5}, stretched);
  EXPECT_EQ(wide.wallPanelRects(SceneLayout::Wall::right, Size{1, 1}).size(), 4096u);
}

TEST(SceneLayout, DrawingsOfPieces) {
  const SceneLayout& room = standardRoom();
  // The drop grows with its argument up to a ceiling: 40 gives 10, and 200 at that ratio would
  // give 50 but stops at 26.
  EXPECT_EQ(room.standingDrop(40), 10);
  EXPECT_EQ(room.standingDrop(200), 26);
  EXPECT_EQ(room.standingDrop(-3), 0);
  EXPECT_EQ(room.standingDrop(nan), 0);

  const RoomPlacement floorPiece{0, 0, Layer::floor, std::nullopt};  // anchor (255, 134.5)
  // The drawing is centred on the anchor and lowered by the standing drop: 134.5 - 20 + 10 =
  // 124.5, so y is 124. The left edge of 249.5 rounds to 249 plain and to 250 flipped.
  EXPECT_EQ(room.spriteRect(floorPiece, Size{11, 20}, false, 40, std::nullopt), Rect(249, 124, 11, 20));
  EXPECT_EQ(room.spriteRect(floorPiece, Size{11, 20}, true, 40, std::nullopt), Rect(250, 124, 11, 20));
  // Without a size a square of half a tile width, 51, stands on the anchor.
  EXPECT_EQ(room.spriteRect(floorPiece, std::nullopt, false, 0, std::nullopt), Rect(229, 83, 51, 51));
  const RoomPlacement wallPiece{2, 0, Layer::wall, std::nullopt};  // anchor (382.5, 174.25)
  // The 400 has no effect here, since wall pieces get no standing drop: 174.25 - 30 = 144.25.
  EXPECT_EQ(room.spriteRect(wallPiece, Size{20, 30}, false, 400, std::nullopt), Rect(372, 144, 20, 30));

  // The point (10, 40) of the drawing is laid on the wall's foot, and the 30 is the distance kept
  // from both ends of the wall. Flip and drop do not change a backed piece.
  const SceneLayout::WallBacking backing{SceneLayout::Wall::right, Point{10, 40}, 30};
  // Along the right wall at column 2: s = 127.5, within 30 … 225.
  const Rect backed = room.backedRect(wallPiece, Size{20, 50}, backing);
  EXPECT_EQ(backed, Rect(372, 134, 20, 50));
  EXPECT_EQ(room.spriteRect(wallPiece, Size{20, 50}, true, 0, backing), backed);
  // Without a size the backing plays no part.
  EXPECT_EQ(room.spriteRect(wallPiece, std::nullopt, false, 0, backing), Rect(357, 123, 51, 51));
  // Column 0 is kept `reach` from the back corner; a far column `reach` from the end.
  EXPECT_EQ(room.backedRect({0, 0, Layer::wall, std::nullopt}, Size{20, 50}, backing), Rect(275, 83, 20, 50));
  EXPECT_EQ(room.backedRect({9, 0, Layer::wall, std::nullopt}, Size{20, 50}, backing), Rect(470, 184, 20, 50));
  // On the left wall the foot runs toward smaller x; a wall shorter than twice the reach holds it at `reach`.
  const SceneLayout::WallBacking leftBacking{SceneLayout::Wall::left, Point{10, 40}, 200};
  // The wall is 255 long, and 255 - 200 = 55 is less than the reach, so s stays 200 and x is 255 -
  // 200 - 10 = 45.
  EXPECT_EQ(room.backedRect({0, 4, Layer::wall, std::nullopt}, Size{20, 50}, leftBacking), Rect(45, 171, 20, 50));
  // Negating x turns the right edge, 249 + 11 = 260, into the left edge -260. Applying it twice
  // leads back to 249.
  EXPECT_EQ(SceneLayout::mirroredLeft(249, 11), -260);
}

TEST(SceneLayout, FitsTheRoomIntoAView) {
  const SceneLayout& room = standardRoom();
  EXPECT_EQ(room.fit(Size{1020, 780}, 2), (SceneFit{2, Point{0, 0}}));
  // 600 / 390 allows 1.538, which is cut to 1.5, a whole number of device pixels at 2 per point.
  // The rest is split evenly: (800 - 765) / 2 = 17.5.
  EXPECT_EQ(room.fit(Size{800, 600}, 2), (SceneFit{1.5, Point{17.5, 7.5}}));
  // Below one device pixel per unit the scale stays unrounded, as cutting it would leave nothing.
  // Only the offset is rounded down, 1.76 to 1. A display scale of NaN counts as 1.
  EXPECT_EQ(room.fit(Size{100, 80}, 1), (SceneFit{0.19607843137254902, Point{0, 1}}));
  EXPECT_EQ(room.fit(Size{100, 80}, nan), (SceneFit{0.19607843137254902, Point{0, 1}}));
  for (Size view : {Size{0, 100}, Size{100, -1}, Size{nan, 100}}) {
    EXPECT_EQ(room.fit(view, 2), (SceneFit{0, Point{0, 0}}));
  }
  EXPECT_EQ(SceneLayout(RoomGrid{0, 0}, SceneMetrics::standard()).fit(Size{100, 100}, 1), (SceneFit{0, Point{0, 0}}));

  const SceneFit fit{1.5, Point{17.5, 7.5}};
  EXPECT_EQ(fit.rect(Rect(10, 20, 30, 40)), Rect(32.5, 37.5, 45, 60));
  // Negative extents are normalised first: this is the same area as above, given from its opposite
  // corner.
  EXPECT_EQ(fit.rect(Rect(40, 60, -30, -40)), Rect(32.5, 37.5, 45, 60));
}

}  // namespace sceneLayoutTests
}  // namespace
}  // namespace vessamire
