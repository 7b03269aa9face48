// The daily shop: shelves drawn from the shop seed and the day, and buying.
#include <algorithm>

#include "Offerings/OfferingEngine.h"
#include "Stats/Stats.h"

namespace vessamire {

namespace {

// Odd, so under wrapping 64-bit multiplication different days give different products, and one
// shop seed starts each day from a different state.
constexpr uint64_t dayMultiplier = 0x9E3779B97F4A7C15ULL;

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// Draws from a local generator and leaves the state alone, so the same seed, day and catalogue
// give the same shuffles on every call. Ownership only filters the result.
Shop OfferingEngine::shop(Time date, const OfferingState& state) const {
  const int64_t day = Stats::dayNumber(date, calendar);
  static const std::vector<std::string> nothing;
  // A purchase list from another day is ignored here; buy clears it at the next purchase.
  const std::vector<std::string>& bought = state.shopDay == day ? state.boughtToday : nothing;
  SeededRandom random(state.shopSeed.state ^ (static_cast<uint64_t>(day) * dayMultiplier));
  // One draw in four makes the featured item legendary. It is taken before the shelves, which go
  // on from the same generator.
  const Collectible::Rarity featuredRarity =
      random.next() % 4 == 0 ? Collectible::Rarity::legendary : Collectible::Rarity::epic;

  // Each shelf shuffles its whole pool from the end, so it always draws as
  // many values as the pool holds, whatever is owned.
  auto shelf = [&](Collectible::Rarity rarity, size_t places) {
    std::vector<Collectible> pool = collectibles.collectibles(rarity);
    for (size_t i = pool.size(); i >= 1; --i) {
      const size_t e = static_cast<size_t>(random.next() % i);
      if (e != i - 1) std::swap(pool[i - 1], pool[e]);
    }
    std::vector<Collectible> kept;
    for (Collectible& item : pool) {
      if (kept.size() == places) break;
      // Items bought today stay on the shelf although owned, so a purchase does not pull a
      // replacement into its place.
      if (!state.owns(item.id) || contains(bought, item.id)) kept.push_back(std::move(item));
    }
    return kept;
  };
  // The common, rare and featured shelves share one generator, so their order decides what each
  // shows.
  Shop result{day, shelf(Collectible::Rarity::common, 2), std::nullopt};
  for (Collectible& rare : shelf(Collectible::Rarity::rare, 1)) result.daily.push_back(std::move(rare));
  if (auto featured = shelf(featuredRarity, 1); !featured.empty()) result.featured = std::move(featured.front());
  return result;
}

bool OfferingEngine::buy(std::string_view id, Time date, OfferingState& state) const {
  // The shop is worked out again, so only an id on today's shelves can be bought, and every
  // refusal comes before the first change to the state.
  const Shop today = shop(date, state);
  const std::vector<Collectible> items = today.items();
  const auto item = std::find_if(items.begin(), items.end(), [&](const Collectible& c) { return c.id == id; });
  // The ownership test is needed because items bought earlier today are still listed.
  if (item == items.end() || state.owns(id)) return false;
  const int64_t price = Shop::price(item->rarity);
  if (state.petals < price) return false;
  state.petals -= price;
  // The first purchase of a new day drops the old list before its own id is added.
  if (state.shopDay != today.day) {
    state.shopDay = today.day;
    state.boughtToday.clear();
  }
  state.boughtToday.emplace_back(id);
  add(*item, state);
  return true;
}

}  // namespace vessamire
