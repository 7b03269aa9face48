// Every piece the room knows, in a significant order (lookups take the first
// match, lists of pieces follow it), with the room's grid and the art theme
// the pieces are drawn for. The system's only catalogue is `standard()`,
// built in code once, on first use, safely from any thread.
//
//   const Piece* bed = PieceCatalogue::standard().piece("bed");
//   assert(PieceCatalogue::standard().problems().empty());
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Scene/Facing.h"
#include "Scene/RoomGrid.h"
#include "Unlocks/Piece.h"

namespace vessamire {

struct PieceCatalogue {
  // Per piece, further facings the art theme has drawings of its own for.
  using ExtraViews = std::function<std::set<Facing>(const Piece&)>;

  std::string themeID;
  RoomGrid grid;
  std::vector<Piece> pieces;

  static const PieceCatalogue& standard();

  // The first piece whose id equals `id` exactly; null when none does. The
  // pointer is into `pieces` and lives as long as the catalogue unchanged.
  const Piece* piece(std::string_view id) const;

  // Consistency messages in catalogue order, empty for a sound catalogue:
  // duplicate ids, placements outside the grid, two pieces on one cell, wall
  // pieces away from the walls, then `facingProblems()`.
  std::vector<std::string> problems() const;
  // Pieces asked to face a way their art (plus `extraViews`, each with its
  // mirror) cannot show. A null `extraViews` adds nothing.
  std::vector<std::string> facingProblems(const ExtraViews& extraViews = {}) const;

  friend bool operator==(const PieceCatalogue&, const PieceCatalogue&) = default;
};

// JSON: {"themeID", "grid", "pieces"}, all required.
template <>
struct JsonCoding<PieceCatalogue> {
  static Json encode(const PieceCatalogue& value);
  static PieceCatalogue decode(const Json& value);
};

}  // namespace vessamire
