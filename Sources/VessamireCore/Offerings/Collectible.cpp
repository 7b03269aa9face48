/*
 * Builds sprite paths, names rarities and gives collectibles and offering contents their JSON
 * form. Decoding requires every key that encoding writes and fails without it. The sprite is read
 * back as stored, not derived again from the id.
 */
#include "Offerings/Collectible.h"

#include <algorithm>

#include "Foundation/JsonCoding.h"

namespace vessamire {

std::string Collectible::spriteFor(std::string_view id) {
  std::string sprite = "collectibles/";
  sprite += id;
  // 13 is the length of "collectibles/", so only the id's dots are replaced: "hat.red" gives
  // "collectibles/hat-red". Changing the prefix means changing this offset with it.
  std::replace(sprite.begin() + 13, sprite.end(), '.', '-');
  return sprite;
}

std::string_view Collectible::rarityName(Rarity rarity) {
  switch (rarity) {
    case Rarity::common: return "Common";
    case Rarity::rare: return "Rare";
    case Rarity::epic: return "Epic";
    case Rarity::legendary: return "Legendary";
  }
  // Reached only by a value outside the four enumerators.
  return "Common";
}

// The enumerator's integer is the stored form, so renumbering the rarities would change what saved
// data mean.
Json JsonCoding<Collectible::Rarity>::encode(Collectible::Rarity value) { return static_cast<int64_t>(value); }

Collectible::Rarity JsonCoding<Collectible::Rarity>::decode(const Json& value) {
  const int64_t raw = JsonCoding<int64_t>::decode(value);
  // The cast below checks nothing itself, so this range has to grow along with the enumeration.
  if (raw < 0 || raw > 3) {
    json::fail(DecodeError::Kind::dataCorrupted, "Cannot initialize Rarity from invalid Int value " + std::to_string(raw));
  }
  return static_cast<Collectible::Rarity>(raw);
}

Json JsonCoding<Collectible>::encode(const Collectible& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "name", value.name);
  json::put(object, "rarity", value.rarity);
  json::put(object, "kind", value.kind);
  json::put(object, "sprite", value.sprite);
  return object;
}

Collectible JsonCoding<Collectible>::decode(const Json& value) {
  Collectible collectible;
  collectible.id = json::required<std::string>(value, "id");
  collectible.name = json::required<std::string>(value, "name");
  collectible.rarity = json::required<Collectible::Rarity>(value, "rarity");
  collectible.kind = json::required<Collectible::Kind>(value, "kind");
  collectible.sprite = json::required<std::string>(value, "sprite");
  return collectible;
}

Json JsonCoding<OfferingContents>::encode(const OfferingContents& value) {
  Json object = Json::object();
  json::put(object, "offeringID", value.offeringID);
  json::put(object, "petals", value.petals);
  json::put(object, "items", value.items);
  // The ids are written in the set's order, so equal sets give equal arrays.
  Json duplicates = Json::array();
  for (const auto& id : value.duplicateIDs) duplicates.push_back(id);
  object["duplicateIDs"] = std::move(duplicates);
  json::put(object, "petalsFromDuplicates", value.petalsFromDuplicates);
  return object;
}

OfferingContents JsonCoding<OfferingContents>::decode(const Json& value) {
  OfferingContents contents;
  contents.offeringID = json::required<std::string>(value, "offeringID");
  contents.petals = json::required<int64_t>(value, "petals");
  contents.items = json::required<std::vector<Collectible>>(value, "items");
  const auto duplicates = json::required<std::vector<std::string>>(value, "duplicateIDs");
  // An id listed twice in the array collapses into one here instead of failing.
  contents.duplicateIDs = std::set<std::string>(duplicates.begin(), duplicates.end());
  contents.petalsFromDuplicates = json::required<int64_t>(value, "petalsFromDuplicates");
  return contents;
}

}  // namespace vessamire
