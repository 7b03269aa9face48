/*
 * Maps a piece to and from a JSON object; the keys in encode and decode must stay the same, or
 * saved pieces no longer read back.
 */
#include "Unlocks/Piece.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

Json JsonCoding<Piece>::encode(const Piece& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "name", value.name);
  json::put(object, "category", value.category);
  json::put(object, "orientation", value.orientation);
  json::put(object, "placement", value.placement);
  return object;
}

Piece JsonCoding<Piece>::decode(const Json& value) {
  Piece piece;
  piece.id = json::required<std::string>(value, "id");
  piece.name = json::required<std::string>(value, "name");
  piece.category = json::required<PieceCategory>(value, "category");
  // Falls back to the same value a default Piece has, so a piece saved without an orientation
  // loads as one whose art has no drawn direction.
  piece.orientation = json::optional<SpriteOrientation>(value, "orientation").value_or(SpriteOrientation::none());
  piece.placement = json::required<RoomPlacement>(value, "placement");
  return piece;
}

}  // namespace vessamire
