// What an offering of each kind needs and may give (its drop), and the odds
// of a kind as the user reads them. Plain values; the drop table itself is
// `OfferingEngine::drop`.
//
//   OfferingEngine::odds(Offering::Kind::paper).lines("de_DE");
//   // "10–20 Petals", "1 item, each:", "  Common 85%", "  Rare 13%",
//   // "  Epic 1,7%", "  Legendary 0,3%", "Opens after 5 agent-minutes"
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Offerings/Collectible.h"
#include "Offerings/Offering.h"

namespace vessamire {

struct OfferingDrop {
  // A closed range of integers, both bounds included.
  struct Range {
    int64_t lower = 0;
    int64_t upper = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  double agentMinutes = 0;  // needed before the offering opens
  Range petals;
  Range items;  // how many collectibles
  // Chance of each rarity per item, in thousandths; a missing rarity is 0.
  std::map<Collectible::Rarity, int> chances;
  // At least one item of this rarity or better.
  std::optional<Collectible::Rarity> guaranteed;

  // The chance of a rarity, 0 when missing.
  int chance(Collectible::Rarity rarity) const;

  friend bool operator==(const OfferingDrop&, const OfferingDrop&) = default;
};

struct OfferingOdds {
  Offering::Kind kind = Offering::Kind::paper;
  OfferingDrop drop;

  // The same for every kind.
  static constexpr std::string_view guarantee =
      "A Legendary within your first 10 openings or 7 days, then at least one in every 40. "
      "Duplicates become Petals.";

  // The petals ("10–20 Petals", en dash), the item count ("1 item, each:",
  // "1–2 items, each:"), one line per rarity from common to legendary with
  // its chance in percent formatted for the locale (a fraction digit only
  // when the percentage is not whole: "  Epic 1.7%", "  Common 85%"), the
  // kind's guarantee when it has one, and "Opens after <n> agent-minutes".
  // An unusable locale identifier formats as ICU's root locale does.
  std::vector<std::string> lines(std::string_view localeIdentifier) const;

  friend bool operator==(const OfferingOdds&, const OfferingOdds&) = default;
};

}  // namespace vessamire
