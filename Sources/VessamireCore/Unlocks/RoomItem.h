// One piece in the room as the unlock engine lists it: the catalogue piece
// and where it stands now (which may differ from its home placement).
#pragma once

#include "Scene/RoomGrid.h"
#include "Unlocks/Piece.h"

namespace vessamire {

struct RoomItem {
  Piece piece;
  RoomPlacement placement;

  friend bool operator==(const RoomItem&, const RoomItem&) = default;
};

}  // namespace vessamire
