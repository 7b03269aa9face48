// The catalogue of collectibles, in catalogue order: every lookup, every pool
// of a rarity and every skin list follows that order, and the offering
// engine and the shop draw from the pools by index, so reordering entries
// changes what a saved state draws. Not written to any file.
//
//   const auto& catalogue = CollectibleCatalogue::standard();
//   catalogue.collectibles(Collectible::Rarity::legendary);  // 6, in table order
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Offerings/Collectible.h"

namespace vessamire {

struct CollectibleCatalogue {
  struct Entry {
    Collectible collectible;
    std::string target;  // a piece id, a companion character id, "effect" or "room"
    std::string look;    // what equipping puts in place of the target's default look

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  static constexpr std::string_view effectTarget = "effect";
  static constexpr std::string_view roomTarget = "room";

  std::vector<Entry> entries;

  // The 45 standard collectibles (18 piece variants, 16 skins, 6 effects,
  // 5 room themes), built once on first use.
  static const CollectibleCatalogue& standard();

  std::vector<Collectible> collectibles() const;
  // The first entry with that collectible id; null when none.
  const Entry* entry(std::string_view id) const;
  std::optional<Collectible> collectible(std::string_view id) const;
  // The companion skins for a character id, in catalogue order.
  std::vector<Entry> skins(std::string_view target) const;
  // The pool of a rarity, in catalogue order.
  std::vector<Collectible> collectibles(Collectible::Rarity rarity) const;
  // Consistency report, empty when sound: "Duplicate collectible id <id>" for
  // each repeated id in entry order, then "No <rarity> collectibles" for each
  // empty pool from common to legendary.
  std::vector<std::string> problems() const;

  friend bool operator==(const CollectibleCatalogue&, const CollectibleCatalogue&) = default;
};

}  // namespace vessamire
