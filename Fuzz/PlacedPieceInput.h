// What the room's fuzz targets read from their input: one placed piece as
// the game state file holds it, and the standard room with that piece
// where the file put it and every other piece at home.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Resident/CompanionFloor.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::fuzz {

inline std::optional<VessamireState::PlacedPiece> placedPiece(const uint8_t* data, size_t size) {
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return std::nullopt;
  auto placed = json::decode<VessamireState::PlacedPiece>(*parsed);
  if (!placed) return std::nullopt;
  return *placed;
}

inline CompanionFloor floorWith(const VessamireState::PlacedPiece& placed) {
  const PieceCatalogue& catalogue = PieceCatalogue::standard();
  CompanionFloor::Placements placements{{placed.pieceID, placed.placement}};
  for (const Piece& piece : catalogue.pieces) placements.try_emplace(piece.id, piece.placement);
  return CompanionFloor(catalogue.grid, placements, CompanionFloor::standardKept());
}

}  // namespace vessamire::fuzz
