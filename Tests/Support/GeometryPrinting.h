// Readable GoogleTest messages for geometry and tile values.
#pragma once

#include <ostream>

#include "Foundation/Geometry.h"
#include "Scene/RoomGrid.h"

namespace vessamire {

// Lets GoogleTest print these values through argument-dependent lookup, which is why the overloads
// sit in vessamire and not in its testing namespace. A Rect prints its origin first: (x, y, width,
// height).
inline void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* out) { *out << s.width << " x " << s.height; }
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
inline void PrintTo(const RoomTile& t, std::ostream* out) { *out << "tile(" << t.column << ", " << t.row << ")"; }

}  // namespace vessamire
