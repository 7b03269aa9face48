/*
 * Computes rectangle edges, containment, intersection and union on top of one normalising step,
 * `standardized`, which turns negative sizes positive. Operations test for null first, because the
 * edges of a null rectangle are infinite or NaN and would spoil the arithmetic. Results that are
 * no rectangle come back as the one value `Rect::null()`, so they compare equal even when the
 * input held a NaN.
 */
#include "Foundation/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vessamire {

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
}

double Point::magnitude() const { return std::hypot(x, y); }

double Size::magnitude() const { return std::hypot(width, height); }

Rect Rect::null() { return Rect(infinity, infinity, 0, 0); }

bool Rect::isNull() const {
  // Only +infinity marks null: an origin at -infinity or an infinite size does not.
  return origin.x == infinity || origin.y == infinity || std::isnan(origin.x) || std::isnan(origin.y) ||
         std::isnan(size.width) || std::isnan(size.height);
}

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
  if (isNull()) return null();
  Rect result = *this;
  if (result.size.width < 0) {
    // The origin moves before the sign flips: x 10 with width -4 becomes x 6, width 4.
    result.origin.x += result.size.width;
    result.size.width = -result.size.width;
  }
  if (result.size.height < 0) {
    result.origin.y += result.size.height;
    result.size.height = -result.size.height;
  }
  return result;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }
double Rect::maxX() const { return minX() + width(); }
double Rect::maxY() const { return minY() + height(); }
double Rect::midX() const { return minX() + width() / 2; }
double Rect::midY() const { return minY() + height() / 2; }

// The null test is needed because a rectangle with an infinite origin may still carry a non-zero
// size.
double Rect::area() const { return isNull() ? 0 : width() * height(); }

bool Rect::contains(Point point) const {
  if (isNull()) return false;
  const Rect r = standardized();
  // A zero-sized rectangle holds no point, not even its own origin.
  return point.x >= r.origin.x && point.x < r.origin.x + r.size.width && point.y >= r.origin.y &&
         point.y < r.origin.y + r.size.height;
}

bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  const Rect a = standardized();
  const Rect b = other.standardized();
  return b.minX() >= a.minX() && b.maxX() <= a.maxX() && b.minY() >= a.minY() && b.maxY() <= a.maxY();
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  const Rect a = standardized();
  const Rect b = other.standardized();
  const double left = std::max(a.minX(), b.minX());
  const double right = std::min(a.maxX(), b.maxX());
  const double bottom = std::max(a.minY(), b.minY());
  const double top = std::min(a.maxY(), b.maxY());
  // Not "<=": touching edges meet in a zero-sized rectangle.
  if (!(left <= right) || !(bottom <= top)) return null();
  return Rect(left, bottom, right - left, top - bottom);
}

Rect Rect::united(const Rect& other) const {
  // Only null is skipped: an empty rectangle still stretches the result, so (0, 0, 10, 10) with
  // (20, 5, 0, 0) gives (0, 0, 20, 10).
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  const double left = std::min(minX(), other.minX());
  const double right = std::max(maxX(), other.maxX());
  const double bottom = std::min(minY(), other.minY());
  const double top = std::max(maxY(), other.maxY());
  return Rect(left, bottom, right - left, top - bottom);
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return null();
  const Rect r = standardized();
  const Rect result(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
  // Checked here because `standardized` would later flip a negative size into a real area. Height
  // 4 inset by 2 leaves 0 and is kept; by 3 it leaves -2 and gives null. The negated test also
  // catches NaN.
  if (!(result.size.width >= 0) || !(result.size.height >= 0)) return null();
  return result;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return null();
  const Rect r = standardized();
  return Rect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

}  // namespace vessamire
