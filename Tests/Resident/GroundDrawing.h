// Grounds drawn as text, one string per row from row 0, one character per
// column: "." open, "#" blocked, a letter a seat of a piece ("c"
// floor-cushion, "b" beanbag, "a" armchair, "l" laptop, "s" a piece named
// "seat"). So a test shows the room it walks in.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "GeometryPrinting.h"
#include "Resident/ResidentGround.h"

namespace vessamire {

namespace testing {

inline std::string seatPiece(char letter) {
  switch (letter) {
    case 'c': return "floor-cushion";
    case 'b': return "beanbag";
    case 'a': return "armchair";
    case 'l': return "laptop";
    default: return "seat";
  }
}

inline ResidentGround drawnGround(const std::vector<std::string>& rows) {
  std::set<RoomTile> blocked;
  ResidentGround::Seats seats;
  const int64_t columns = rows.empty() ? 0 : static_cast<int64_t>(rows.front().size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const RoomTile tile{static_cast<int64_t>(c), static_cast<int64_t>(r)};
      const char mark = rows[r][c];
      if (mark == '#') blocked.insert(tile);
      if (mark != '#' && mark != '.') seats.emplace(tile, seatPiece(mark));
    }
  }
  return ResidentGround({columns, static_cast<int64_t>(rows.size())}, std::move(blocked), std::move(seats), {}, std::nullopt);
}

}  // namespace testing
}  // namespace vessamire
