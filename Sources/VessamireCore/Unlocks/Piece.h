// One thing that can stand in the keeper's room (furniture, decor or a pet):
// its stable id, its display name, how its art is drawn and its home
// placement, the spot it takes until someone moves it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Scene/Facing.h"
#include "Scene/RoomGrid.h"

namespace vessamire {

enum class PieceCategory { furniture, decor, pet };

template <>
struct EnumNames<PieceCategory> {
  static constexpr std::array<std::string_view, 3> names = {"furniture", "decor", "pet"};
};

struct Piece {
  using Category = PieceCategory;

  static constexpr std::string_view treasureChestID = "treasure-chest";

  std::string id;    // lower-case words joined by "-"; the key everywhere else
  std::string name;  // capitalised display name
  Category category = Category::furniture;
  SpriteOrientation orientation = SpriteOrientation::none();
  RoomPlacement placement;  // home placement

  friend bool operator==(const Piece&, const Piece&) = default;
};

// JSON: {"id", "name", "category", "orientation", "placement"}. "orientation"
// is always written ("none" included); a missing or null one reads as none.
// Every other member is required.
template <>
struct JsonCoding<Piece> {
  static Json encode(const Piece& value);
  static Piece decode(const Json& value);
};

}  // namespace vessamire
