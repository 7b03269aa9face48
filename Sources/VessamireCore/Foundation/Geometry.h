// Plain geometry in reals: a point, a size and an axis-aligned rectangle, as
// the room's drawing and the island's frames use them. Values with
// field-by-field equality; nothing here is undefined for odd input.
//
// A rectangle is an origin and a size. A negative width or height counts from
// the other edge: (10, 10, -4, 6) covers x 6 … 10. Every operation except
// equality reads the rectangle made positive (`standardized`).
//
// The null rectangle (`Rect::null()`, origin at +infinity) is "no rectangle":
// the intersection of rectangles that do not meet, and the identity of
// `united`. Rectangles that only touch meet in a zero-sized rectangle, which
// is not null. A rectangle with a NaN field counts as null too.
//
//   const Rect frame{{0, 0}, {100, 40}};
//   frame.contains({0, 0});         // true: left and bottom edges are in
//   frame.contains({100, 40});      // false: right and top edges are out
//   frame.intersection({{100, 0}, {5, 5}}).isNull();   // false: they touch
#pragma once

namespace vessamire {

struct Size;

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
  // The point moved by a size taken as an offset.
  Point offset(const Size& by) const;
  // Length of the vector from the origin to the point.
  double magnitude() const;
  double distance(Point to) const { return (to - *this).magnitude(); }
};

struct Size {
  double width = 0;
  double height = 0;

  friend bool operator==(const Size&, const Size&) = default;
  // Length of the size taken as a vector (a drag's distance).
  double magnitude() const;
};

inline Point Point::offset(const Size& by) const { return {x + by.width, y + by.height}; }

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point origin, Size size) : origin(origin), size(size) {}
  Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  // No rectangle at all: origin (+inf, +inf), size zero.
  static Rect null();

  friend bool operator==(const Rect&, const Rect&) = default;

  // Origin at +infinity in x or y, or any field NaN.
  bool isNull() const;
  // Null, or zero width or height.
  bool isEmpty() const;
  // The same area with a non-negative width and height; null stays null.
  Rect standardized() const;

  // Edges of the standardized rectangle ("bottom" is minY, "top" maxY, as
  // for y growing upward; in a y-down drawing the words swap, the rule does
  // not). Meaningless (infinite) for null.
  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;   // never negative
  double height() const;  // never negative
  // width × height; 0 for null.
  double area() const;

  // minX ≤ x < maxX and minY ≤ y < maxY: the left and bottom edges are in,
  // the right and top edges out. False for null and for NaN coordinates.
  bool contains(Point point) const;
  // Whether `other` lies wholly inside (edges may coincide); false when
  // either is null.
  bool contains(const Rect& other) const;
  // Whether the rectangles overlap or touch: exactly when `intersection` is
  // not null.
  bool intersects(const Rect& other) const { return !intersection(other).isNull(); }
  // The common part: null when they do not meet, zero-sized when they only
  // touch along an edge or at a corner.
  Rect intersection(const Rect& other) const;
  // The smallest rectangle holding both; null is the identity.
  Rect united(const Rect& other) const;
  // Shrunk by dx on the left and right and dy at the bottom and top (grown
  // when negative); null when that leaves a negative width or height.
  Rect insetBy(double dx, double dy) const;
  // Moved by (dx, dy); null stays null.
  Rect offsetBy(double dx, double dy) const;
};

}  // namespace vessamire
