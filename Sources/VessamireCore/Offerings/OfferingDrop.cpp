/*
 * Defines the drop table by offering kind, words a drop as lines people can read, and sets the
 * shop's prices. The text is built from the same drop values the table returns, so a changed
 * number shows up in the odds without a second edit. The shop methods stand apart and share only
 * the rarities.
 */
#include "Offerings/OfferingDrop.h"

#include <cmath>
#include <limits>

#include "Foundation/LocalNumberFormat.h"
#include "Offerings/OfferingEngine.h"
#include "Offerings/Shop.h"

namespace vessamire {

namespace {

using Rarity = Collectible::Rarity;
// Fixes the order of the odds lines, common first.
constexpr Rarity rarities[] = {Rarity::common, Rarity::rare, Rarity::epic, Rarity::legendary};

// The two bounds joined by an en dash, without spaces.
std::string span(const OfferingDrop::Range& range) {
  return std::to_string(range.lower) + "\u2013" + std::to_string(range.upper);
}

// Whole minutes toward zero; NaN is 0 and the infinities the int64 ends.
int64_t offeringDropWholeMinutes(double minutes) {
  if (std::isnan(minutes)) return 0;
  const double whole = std::trunc(minutes);
  // The bound is 2 to the 63rd, which a double holds exactly, while the largest int64 is one less
  // and has no exact double. Hence "at or above" here but strictly "below" on the next line, where
  // the lower bound itself still fits. Casting a value out of range would be undefined.
  if (whole >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (whole < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(whole);
}

}  // namespace

int OfferingDrop::chance(Rarity rarity) const {
  // Uses find because indexing a map would insert the missing rarity, which a const method can't
  // do.
  const auto found = chances.find(rarity);
  return found == chances.end() ? 0 : found->second;
}

OfferingDrop OfferingEngine::drop(Offering::Kind kind) {
  // The four chances are thousandths, and each row below adds up to 1000: paper has 850 + 130 + 17
  // + 3. Keep that sum when changing one.
  auto make = [](double minutes, OfferingDrop::Range petals, OfferingDrop::Range items, int common, int rare,
                 int epic, int legendary, std::optional<Rarity> guaranteed) {
    return OfferingDrop{minutes,
                        petals,
                        items,
                        {{Rarity::common, common}, {Rarity::rare, rare}, {Rarity::epic, epic}, {Rarity::legendary, legendary}},
                        guaranteed};
  };
  switch (kind) {
    case Offering::Kind::paper: return make(5, {10, 20}, {1, 1}, 850, 130, 17, 3, std::nullopt);
    case Offering::Kind::wooden: return make(20, {25, 40}, {1, 2}, 700, 230, 60, 10, std::nullopt);
    case Offering::Kind::silver: return make(60, {60, 90}, {2, 2}, 550, 320, 110, 20, std::nullopt);
    case Offering::Kind::gold: return make(180, {150, 220}, {3, 3}, 400, 380, 180, 40, std::nullopt);
    case Offering::Kind::jade: return make(480, {300, 400}, {4, 4}, 250, 400, 280, 70, Rarity::epic);
    case Offering::Kind::moonlit: return make(960, {600, 700}, {4, 4}, 100, 350, 350, 200, Rarity::legendary);
  }
  return {};
}

std::vector<std::string> OfferingOdds::lines(std::string_view localeIdentifier) const {
  std::vector<std::string> lines;
  lines.push_back(span(drop.petals) + " Petals");
  // Equal bounds print as one number, so gold shows "3 items" and wooden "1–2 items".
  const std::string count = drop.items.lower == drop.items.upper ? std::to_string(drop.items.lower) : span(drop.items);
  lines.push_back(count + (drop.items.upper == 1 ? " item" : " items") + ", each:");
  for (const Rarity rarity : rarities) {
    // Dividing as a double keeps the tenth: 17 thousandths become 1.7 percent, where integer
    // division would give 1.
    const double percent = static_cast<double>(drop.chance(rarity)) / 10;
    lines.push_back("  " + std::string(Collectible::rarityName(rarity)) + " " +
                    formatDecimal(percent, localeIdentifier, 1) + "%");
  }
  // Nothing ranks above legendary, so "or better" is left out; jade reads "One Epic or better,
  // always".
  if (drop.guaranteed == Rarity::legendary) {
    lines.emplace_back("One Legendary, always");
  } else if (drop.guaranteed) {
    lines.push_back("One " + std::string(Collectible::rarityName(*drop.guaranteed)) + " or better, always");
  }
  lines.push_back("Opens after " + std::to_string(offeringDropWholeMinutes(drop.agentMinutes)) + " agent-minutes");
  return lines;
}

// The featured item, when there is one, comes last, after the daily ones.
std::vector<Collectible> Shop::items() const {
  std::vector<Collectible> all = daily;
  if (featured) all.push_back(*featured);
  return all;
}

int64_t Shop::price(Rarity rarity) {
  switch (rarity) {
    case Rarity::common: return 60;
    case Rarity::rare: return 150;
    case Rarity::epic: return 400;
    case Rarity::legendary: return 900;
  }
  return 0;
}

}  // namespace vessamire
