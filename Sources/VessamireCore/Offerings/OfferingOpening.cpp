// Opening an offering: its contents, the guarantees, and what joins the collection.
#include <algorithm>

#include "Achievements/LocalDay.h"
#include "Agents/AgentCompanion.h"
#include "Foundation/Saturating.h"
#include "Offerings/OfferingEngine.h"
#include "Resident/ResidentCharacter.h"

namespace vessamire {

namespace {

using Rarity = Collectible::Rarity;
// Ascending order matters twice: roll takes the chances off in this order, and contents sorts the
// finished items by it. Reordering would change which rarity a given draw yields.
constexpr Rarity offeringOpeningRarities[] = {Rarity::common, Rarity::rare, Rarity::epic, Rarity::legendary};
constexpr int64_t housewarmingPetals = 150;

}  // namespace

int64_t OfferingEngine::duplicatePetals(Rarity rarity) {
  switch (rarity) {
    case Rarity::common: return 5;
    case Rarity::rare: return 15;
    case Rarity::epic: return 40;
    case Rarity::legendary: return 100;
  }
  return 0;
}

// Chances are in thousandths and are taken off the draw until it falls below zero. With common 700
// and rare 200, a draw of 750 leaves 50 after common and -150 after rare, so it is rare. A rarity
// missing from the map takes off 0 and cannot be chosen.
Rarity OfferingEngine::roll(const std::map<Rarity, int>& chances, SeededRandom& random) {
  int64_t r = static_cast<int64_t>(random.next() % 1000);
  for (const Rarity rarity : offeringOpeningRarities) {
    const auto found = chances.find(rarity);
    r -= found == chances.end() ? 0 : found->second;
    if (r < 0) return rarity;
  }
  // Reached when the chances add up to no more than the draw: a total of 900 with a draw of 950
  // leaves 50.
  return Rarity::common;
}

// Each test adds 1 for the opening in progress, because contents asks before it raises the
// counters. The first rule holds for the whole life of the state; the two after it apply only
// until the first legendary.
bool OfferingEngine::pityIsDue(const OfferingState& state, Time time, std::optional<Time> installedAt) const {
  if (saturating::add(state.openingsSinceLegendary, 1) >= legendaryEvery) return true;
  if (state.legendaries != 0) return false;
  if (saturating::add(state.openings, 1) >= firstLegendaryBy) return true;
  if (!installedAt) return false;
  // Calendar days from the install day to the opening's day; 0 when either
  // instant has no local date.
  int64_t days = 0;
  const auto installed = calendar.components(*installedAt);
  const auto today = calendar.components(time);
  if (installed && today) {
    days = LocalDay(installed->year, installed->month, installed->day)
               .days(LocalDay(today->year, today->month, today->day));
  }
  // The install day counts as day 1, and so does an opening whose day difference could not be
  // worked out.
  return saturating::add(days, 1) >= firstLegendaryDay;
}

std::optional<OfferingContents> OfferingEngine::open(std::string_view id, OfferingState& state, Time time,
                                                     std::optional<Time> installedAt,
                                                     std::optional<AgentKind> favouriteAgent,
                                                     std::optional<ResidentCharacter> resident) const {
  auto slot = std::find_if(state.slots.begin(), state.slots.end(),
                           [&](const std::optional<Offering>& held) { return held && held->id == id; });
  // An unknown id or an offering that is not ready returns none before anything in the state has
  // changed.
  if (slot == state.slots.end() || !(*slot)->isReady()) return std::nullopt;
  const Offering offering = std::move(**slot);
  // Moving the offering out leaves the optional engaged, so the reset is what frees the slot.
  slot->reset();
  return contents(offering, state, time, installedAt, favouriteAgent, resident);
}

std::vector<Collectible> OfferingEngine::housewarmingItems(const OfferingState& state,
                                                           std::optional<AgentKind> favouriteAgent,
                                                           std::optional<ResidentCharacter> resident) const {
  // Targets in order of preference: the resident, the favourite agent, then a fixed fallback. The
  // search below stops at the first target with a rare entry, so at most one skin is given.
  std::vector<std::string> targets;
  if (resident) targets.emplace_back(residentCharacter::id(*resident));
  // A favourite passed by the caller wins over the one worked out from the recorded minutes.
  const std::optional<AgentKind> favourite = favouriteAgent ? favouriteAgent : state.agentMinutes.favouriteKind();
  if (favourite) targets.emplace_back(AgentCompanion::character(*favourite));
  targets.emplace_back(AgentCompanion::character(AgentKind::claudeCode));

  std::vector<Collectible> items;
  for (const std::string& target : targets) {
    const auto skin = std::find_if(collectibles.entries.begin(), collectibles.entries.end(), [&](const auto& entry) {
      return entry.target == target && entry.collectible.rarity == Rarity::rare;
    });
    if (skin != collectibles.entries.end()) {
      items.push_back(skin->collectible);
      break;
    }
  }
  const auto rug = std::find_if(collectibles.entries.begin(), collectibles.entries.end(), [](const auto& entry) {
    return entry.collectible.kind == Collectible::Kind::pieceVariant && entry.target == "mat" &&
           entry.collectible.rarity == Rarity::epic;
  });
  // An item the catalogue lacks is left out, so the result holds zero to two items.
  if (rug != collectibles.entries.end()) items.push_back(rug->collectible);
  return items;
}

// Settles the contents and applies them to the state in one go: choose petals and items, raise the
// counters, sort, then add new items and turn owned ones into petals. Slots are not touched here;
// open empties its slot before calling.
OfferingContents OfferingEngine::contents(const Offering& offering, OfferingState& state, Time time,
                                          std::optional<Time> installedAt, std::optional<AgentKind> favouriteAgent,
                                          std::optional<ResidentCharacter> resident) const {
  OfferingContents result;
  result.offeringID = offering.id;
  // This branch draws nothing from state.random, so the contents of later offerings do not depend
  // on when it runs.
  if (offering.isHousewarming()) {
    result.petals = housewarmingPetals;
    result.items = housewarmingItems(state, favouriteAgent, resident);
  } else {
    // The order of draws is part of what a saved state promises: petals,
    // count, one roll per item, then one pick per item.
    const OfferingDrop offeringDrop = drop(offering.kind);
    result.petals = state.random.intIn(offeringDrop.petals.lower, offeringDrop.petals.upper);
    const int64_t count = state.random.intIn(offeringDrop.items.lower, offeringDrop.items.upper);
    std::vector<Rarity> rolled;
    for (int64_t i = 0; i < count; ++i) rolled.push_back(roll(offeringDrop.chances, state.random));
    // Replaces the last roll only if none reaches the guaranteed rarity: with rare guaranteed,
    // common and common become common and rare. No extra value is drawn, so the sequence stays in
    // step.
    if (offeringDrop.guaranteed && !rolled.empty() &&
        std::none_of(rolled.begin(), rolled.end(), [&](Rarity r) { return r >= *offeringDrop.guaranteed; })) {
      rolled.back() = *offeringDrop.guaranteed;
    }
    // Runs after the guarantee and raises the highest roll, so common and epic become common and
    // legendary. It must come before the picks, since the rarity decides the pool.
    if (pityIsDue(state, time, installedAt) && !rolled.empty() &&
        std::find(rolled.begin(), rolled.end(), Rarity::legendary) == rolled.end()) {
      *std::max_element(rolled.begin(), rolled.end()) = Rarity::legendary;  // the first of equal highest
    }
    for (const Rarity rarity : rolled) {
      const std::vector<Collectible> pool = collectibles.collectibles(rarity);
      // A catalogue without this rarity has nothing to give: the item is
      // left out and nothing is drawn for it.
      if (pool.empty()) continue;
      // Both bounds are inclusive, hence the size minus one. Items are not taken out of the pool,
      // so one opening can pick the same collectible twice.
      const int64_t index = state.random.intIn(0, static_cast<int64_t>(pool.size()) - 1);
      result.items.push_back(pool[static_cast<size_t>(index)]);
    }
  }

  // Raised only now, because pityIsDue above counts the current opening itself. Housewarming
  // offerings count as openings too.
  state.openings = saturating::add(state.openings, 1);
  state.openingsSinceLegendary = saturating::add(state.openingsSinceLegendary, 1);
  // Looks at the items given, not at the rolls: a legendary left out for an empty pool does not
  // restart the count. Two legendaries in one opening raise the counter by one.
  if (std::any_of(result.items.begin(), result.items.end(),
                  [](const Collectible& item) { return item.rarity == Rarity::legendary; })) {
    state.legendaries = saturating::add(state.legendaries, 1);
    state.openingsSinceLegendary = 0;
  }
  // By ascending rarity, keeping the drawn order within a rarity.
  std::vector<Collectible> sorted;
  sorted.reserve(result.items.size());
  for (const Rarity rarity : offeringOpeningRarities) {
    for (const Collectible& item : result.items) {
      if (item.rarity == rarity) sorted.push_back(item);
    }
  }
  result.items = std::move(sorted);
  // Ownership is checked item by item while add extends the collection, so a second copy within
  // one opening is already a duplicate. Two copies of an unowned epic give one new item and 40
  // petals; both stay in result.items.
  for (const Collectible& item : result.items) {
    if (state.owns(item.id)) {
      result.duplicateIDs.insert(item.id);
      result.petalsFromDuplicates += duplicatePetals(item.rarity);
    } else {
      add(item, state);
    }
  }
  state.petals = saturating::add(state.petals, saturating::add(result.petals, result.petalsFromDuplicates));
  return result;
}

// Does not test ownership itself; contents and buy do so before calling, which keeps ids in the
// collection from repeating.
void OfferingEngine::add(const Collectible& item, OfferingState& state) const {
  state.collection.push_back(item.id);
  const CollectibleCatalogue::Entry* entry = collectibles.entry(item.id);
  // An item without a catalogue entry is still owned, but there is no target to wear it on.
  if (!entry) return;
  // Effects and room themes are not put on by themselves; they wait for equip.
  if (item.kind == Collectible::Kind::effect || item.kind == Collectible::Kind::roomTheme) return;
  // Only a vacant target is filled, so gaining an item never replaces one already worn.
  if (state.equipped.contains(entry->target)) return;
  state.equipped.emplace(entry->target, item.id);
}

}  // namespace vessamire
