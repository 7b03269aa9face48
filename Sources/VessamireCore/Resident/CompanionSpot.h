// A place a companion (or the keeper) may stand in the room, in tile units
// on the room grid: the back corner of the floor is (0, 0), tile (c, r) has
// its centre at (c + 0.5, r + 0.5), and a larger `depth()` (column + row) is
// nearer the viewer. Seven spots are named; the others are single-tile spots
// named "tile-<c>-<r>" (a free tile) or "over-<c>-<r>" (a perch on a low
// piece), standing at the tile's centre.
//
// A plain value, equal when all seven fields are equal: a spot that moved
// with its piece is a different spot. Spot ids reach the room snapshot that
// agents read, so they are fixed texts.
//
//   double apart = CompanionSpot::back().distance(CompanionSpot::nook());
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Scene/Facing.h"

namespace vessamire {

struct CompanionSpot {
  using PieceIDs = std::set<std::string, std::less<>>;

  std::string id;  // unique among the spots offered at one time
  double column = 0;
  double row = 0;
  // Pieces the spot belongs next to: it is preferred when one of them is placed.
  PieceIDs beside;
  // Pieces that must all be placed for the spot to be offered. (Named
  // `required` because `requires` is reserved in C++.)
  PieceIDs required;
  // The way a companion faces here when nothing else decides.
  std::optional<Facing> facing;
  // A spot for standing next to a mate: in no status's preferred spots, but
  // offered to every status after them.
  bool isForMates = false;

  friend bool operator==(const CompanionSpot&, const CompanionSpot&) = default;

  double depth() const { return column + row; }
  // The distance as drawn on the isometric floor: with
  // dx = (c1 − r1) − (c2 − r2) and dy = ((c1 + r1) − (c2 + r2)) / 2, the
  // square root of dx² + dy². Symmetric.
  double distance(const CompanionSpot& to) const;

  // The named spots.
  static const CompanionSpot& laptop();   // (2.15, 2.75), needs "laptop", faces front-right
  static const CompanionSpot& back();     // (1.5, 1.5), faces front-right
  static const CompanionSpot& right();    // (4.5, 4.5)
  static const CompanionSpot& front();    // (2.5, 3.5)
  static const CompanionSpot& nook();     // (0.5, 1.5), faces front-right
  static const CompanionSpot& bedside();  // (1.3, 2.2), beside "bed", faces front-right
  static const CompanionSpot& corner();   // (4.84, 4.16), for mates
  // All seven, in the order above.
  static const std::vector<CompanionSpot>& all();

  // The single-tile spots at the centre of tile (column, row): "tile-c-r"
  // facing front-right along the left wall (column 0) and no way elsewhere;
  // "over-c-r" facing no way. Coordinates are written in decimal.
  static CompanionSpot onTile(int64_t column, int64_t row);
  static CompanionSpot perch(int64_t column, int64_t row);
};

}  // namespace vessamire
