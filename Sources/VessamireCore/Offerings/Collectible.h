// Collectibles, the cosmetic looks that offerings yield: colour variants of
// furniture pieces, skins for the companion characters, particle effects and
// room themes; and `OfferingContents`, what one opened offering yielded.
// Plain values.
//
// A collectible's id is its target, a dot and a word ("mat.moss",
// "frog.mint", "effect.leaves", "room.garden"); its sprite is
// "collectibles/" and the id with every "." made "-".
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"

namespace vessamire {

struct Collectible {
  // Ordered by raw value (0 to 3): common < rare < epic < legendary.
  enum class Rarity { common = 0, rare = 1, epic = 2, legendary = 3 };
  enum class Kind { pieceVariant, companionSkin, effect, roomTheme };

  std::string id;
  std::string name;  // as people read it, e.g. "Moss Rug"
  Rarity rarity = Rarity::common;
  Kind kind = Kind::pieceVariant;
  std::string sprite;

  // "collectibles/" followed by the id with every "." replaced by "-".
  static std::string spriteFor(std::string_view id);
  // "Common", "Rare", "Epic", "Legendary".
  static std::string_view rarityName(Rarity rarity);

  friend bool operator==(const Collectible&, const Collectible&) = default;
};

// The lower-case case names: "common", "rare", "epic", "legendary".
template <>
struct EnumNames<Collectible::Rarity> {
  static constexpr std::array<std::string_view, 4> names = {"common", "rare", "epic", "legendary"};
};

template <>
struct EnumNames<Collectible::Kind> {
  static constexpr std::array<std::string_view, 4> names = {"pieceVariant", "companionSkin", "effect", "roomTheme"};
};

// What one opened offering yielded. The purse gains `petals` plus
// `petalsFromDuplicates`.
struct OfferingContents {
  std::string offeringID;
  int64_t petals = 0;                // from the offering itself
  std::vector<Collectible> items;    // by ascending rarity
  std::set<std::string> duplicateIDs;  // drawn but already owned, paid as petals
  int64_t petalsFromDuplicates = 0;

  friend bool operator==(const OfferingContents&, const OfferingContents&) = default;
};

// JSON: the raw value, a number 0 to 3 (not the case name); another number fails.
template <>
struct JsonCoding<Collectible::Rarity> {
  static Json encode(Collectible::Rarity value);
  static Collectible::Rarity decode(const Json& value);
};

// JSON: {"id", "name", "rarity" (the number 0 to 3), "kind" (raw value),
// "sprite"}, all required; another rarity number or kind fails.
template <>
struct JsonCoding<Collectible> {
  static Json encode(const Collectible& value);
  static Collectible decode(const Json& value);
};

// JSON: {"offeringID", "petals", "items", "duplicateIDs" (an array, written
// in byte order, read in any order), "petalsFromDuplicates"}, all required.
template <>
struct JsonCoding<OfferingContents> {
  static Json encode(const OfferingContents& value);
  static OfferingContents decode(const Json& value);
};

}  // namespace vessamire
