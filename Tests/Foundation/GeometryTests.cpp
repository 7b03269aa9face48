/*
 * Checks the arithmetic of Rect, Point and Size on small literal values; each result compared for
 * equality is a whole number, so EXPECT_EQ needs no tolerance. The tests share only the constants
 * nan and inf and build their own rectangles, so their order does not matter. Two rules run
 * through them: a negative size is standardized before use, and a null rectangle is something
 * other than a zero-sized one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Foundation/Geometry.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace geometryTests {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Geometry, NegativeSizeCountsFromTheOtherEdge) {
  // Width -4 from x 10 spans 6 to 10, and height -6 from y 20 spans 14 to 20.
  const Rect r(10, 20, -4, -6);
  EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxX(), 10);
  EXPECT_EQ(r.minY(), 14);
  EXPECT_EQ(r.maxY(), 20);
  EXPECT_EQ(r.midX(), 8);
  EXPECT_EQ(r.midY(), 17);
  EXPECT_EQ(r.width(), 4);
  EXPECT_EQ(r.height(), 6);
  EXPECT_EQ(r.area(), 24);
  EXPECT_TRUE(r.contains(Point{6, 14}));
  // The stored origin's x is 10, but after standardizing that is the right edge, which lies
  // outside.
  EXPECT_FALSE(r.contains(Point{10, 14}));
}

TEST(Geometry, ContainmentTakesLeftAndBottomEdgesInRightAndTopOut) {
  const Rect r(0, 0, 100, 40);
  struct Case {
    Point point;
    bool inside;
  };
  // With half-open edges, two rectangles sharing an edge never both hold a point on it. NaN
  // compares false with everything, so it must end up outside.
  const Case cases[] = {
      {{0, 0}, true},      {{0, 39.999}, true}, {{99.999, 0}, true}, {{50, 20}, true},
      {{100, 20}, false},  {{50, 40}, false},   {{100, 40}, false},  {{-0.001, 20}, false},
      {{50, -0.001}, false}, {{nan, 20}, false}, {{50, inf}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
  EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
  // A zero size holds not even its own origin: 0 <= 0 is true, 0 < 0 is not.
  EXPECT_FALSE(Rect(0, 0, 0, 0).contains(Point{0, 0}));
}

TEST(Geometry, DisjointRectanglesHaveNullIntersectionTouchingOnesZeroSized) {
  const Rect a(0, 0, 10, 10);
  EXPECT_TRUE(a.intersection(Rect(20, 0, 5, 5)).isNull());
  EXPECT_FALSE(a.intersects(Rect(20, 0, 5, 5)));
  EXPECT_TRUE(a.intersection(Rect(0, 10.5, 5, 5)).isNull());

  // The overlap in x runs from 10 to min(10, 15) = 10, so its width is 0, while y keeps 2 to 7.
  // That is empty but not null, and intersects follows null, not empty.
  const Rect edge = a.intersection(Rect(10, 2, 5, 5));
  EXPECT_FALSE(edge.isNull());
  EXPECT_TRUE(edge.isEmpty());
  EXPECT_EQ(edge, Rect(10, 2, 0, 5));
  EXPECT_TRUE(a.intersects(Rect(10, 2, 5, 5)));

  EXPECT_EQ(a.intersection(Rect(10, 10, 3, 3)), Rect(10, 10, 0, 0));
  EXPECT_EQ(a.intersection(Rect(5, -5, 10, 10)), Rect(5, 0, 5, 5));
  EXPECT_EQ(a.intersection(Rect(12, 12, -4, -4)), Rect(8, 8, 2, 2));
  EXPECT_TRUE(a.intersection(Rect::null()).isNull());
  EXPECT_TRUE(Rect::null().intersection(a).isNull());
}

TEST(Geometry, EmptyMeansNullOrZeroWidthOrHeight) {
  EXPECT_TRUE(Rect::null().isNull());
  EXPECT_TRUE(Rect::null().isEmpty());
  EXPECT_TRUE(Rect(1, 1, 0, 5).isEmpty());
  EXPECT_TRUE(Rect(1, 1, 5, 0).isEmpty());
  EXPECT_FALSE(Rect(1, 1, 5, 0).isNull());
  EXPECT_FALSE(Rect(1, 1, -5, 2).isEmpty());
  EXPECT_TRUE(Rect(nan, 0, 1, 1).isNull());
  EXPECT_TRUE(Rect(0, 0, 1, nan).isNull());
  EXPECT_EQ(Rect::null().area(), 0);
}

TEST(Geometry, UnionTreatsNullAsIdentity) {
  const Rect a(0, 0, 10, 10);
  EXPECT_EQ(a.united(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
  EXPECT_EQ(a.united(Rect::null()), a);
  // The result comes back standardized even when the other side is null.
  EXPECT_EQ(Rect::null().united(Rect(4, 4, -2, -2)), Rect(2, 2, 2, 2));
  EXPECT_TRUE(Rect::null().united(Rect::null()).isNull());
}

TEST(Geometry, InsetShrinksOrGrowsAndGivesNullWhenTooSmall) {
  const Rect a(0, 0, 10, 6);
  EXPECT_EQ(a.insetBy(2, 1), Rect(2, 1, 6, 4));
  EXPECT_EQ(a.insetBy(-3, -1), Rect(-3, -1, 16, 8));
  // 10 - 2 * 5 and 6 - 2 * 3 are both 0, which is still a rectangle; 5.5 would leave width -1,
  // which must become null rather than be read as a flipped rectangle.
  EXPECT_EQ(a.insetBy(5, 3), Rect(5, 3, 0, 0));
  EXPECT_TRUE(a.insetBy(5.5, 0).isNull());
  EXPECT_TRUE(a.insetBy(nan, 0).isNull());
  EXPECT_EQ(Rect(10, 6, -10, -6).insetBy(1, 1), Rect(1, 1, 8, 4));
  EXPECT_TRUE(Rect::null().insetBy(-1, -1).isNull());
  EXPECT_EQ(a.offsetBy(1, -2), Rect(1, -2, 10, 6));
}

TEST(Geometry, ContainsRectangleAndPointArithmetic) {
  const Rect a(0, 0, 10, 10);
  EXPECT_TRUE(a.contains(Rect(0, 0, 10, 10)));
  EXPECT_TRUE(a.contains(Rect(2, 2, 3, 3)));
  EXPECT_FALSE(a.contains(Rect(8, 8, 3, 3)));
  EXPECT_FALSE(a.contains(Rect::null()));
  const Point p{1, 2};
  EXPECT_EQ(p + (Point{3, 4}), (Point{4, 6}));
  EXPECT_EQ(p - (Point{3, 4}), (Point{-2, -2}));
  EXPECT_EQ(p * 3, (Point{3, 6}));
  EXPECT_EQ(p.offset(Size{3, -2}), (Point{4, 0}));
  EXPECT_EQ(Point{}.distance({3, 4}), 5);
  EXPECT_EQ((Size{6, 8}).magnitude(), 10);
}

}  // namespace geometryTests
}  // namespace
}  // namespace vessamire
