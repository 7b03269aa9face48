// One day's shop: two common shelves and a rare one, and a featured epic or
// legendary collectible. A plain value that the offering engine computes
// from the shop seed, the day and what is owned; it is never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Offerings/Collectible.h"

namespace vessamire {

struct Shop {
  int64_t day = 0;  // year × 10000 + month × 100 + day
  std::vector<Collectible> daily;  // up to two commons, then up to one rare
  std::optional<Collectible> featured;  // epic or legendary

  // `daily`, then the featured collectible when there is one.
  std::vector<Collectible> items() const;

  // Petals: common 60, rare 150, epic 400, legendary 900.
  static int64_t price(Collectible::Rarity rarity);

  friend bool operator==(const Shop&, const Shop&) = default;
};

}  // namespace vessamire
