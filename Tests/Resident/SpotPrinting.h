// Readable failure messages for spots: "back (1.5, 1.5)" instead of bytes.
#pragma once

#include <ostream>

#include "Resident/CompanionSpot.h"

namespace vessamire {

inline void PrintTo(const CompanionSpot& spot, std::ostream* out) {
  *out << spot.id << " (" << spot.column << ", " << spot.row << ")";
}

}  // namespace vessamire
