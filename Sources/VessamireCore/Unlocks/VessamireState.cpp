#include "Unlocks/VessamireState.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

MilestoneCounts VessamireState::progress() const {
  return MilestoneCounts(stats.pushes, stats.pullRequests, stats.researchRuns);
}

std::optional<RoomPlacement> VessamireState::placement(std::string_view pieceID) const {
  if (const PlacedPiece* entry = placed(pieceID)) return entry->placement;
  return std::nullopt;
}

VessamireState::PlacedPiece* VessamireState::placed(std::string_view pieceID) {
  for (auto& entry : pieces) {
    if (entry.pieceID == pieceID) return &entry;
  }
  return nullptr;
}

const VessamireState::PlacedPiece* VessamireState::placed(std::string_view pieceID) const {
  for (const auto& entry : pieces) {
    if (entry.pieceID == pieceID) return &entry;
  }
  return nullptr;
}

Json JsonCoding<VessamireState::PlacedPiece>::encode(const VessamireState::PlacedPiece& value) {
  Json object = Json::object();
  json::put(object, "pieceID", value.pieceID);
  json::put(object, "placement", value.placement);
  if (value.isArranged) json::put(object, "isArranged", true);
  return object;
}

VessamireState::PlacedPiece JsonCoding<VessamireState::PlacedPiece>::decode(const Json& value) {
  VessamireState::PlacedPiece piece;
  piece.pieceID = json::required<std::string>(value, "pieceID");
  piece.placement = json::required<RoomPlacement>(value, "placement");
  piece.isArranged = json::lenient<bool>(value, "isArranged").value_or(false);
  return piece;
}

}  // namespace vessamire
