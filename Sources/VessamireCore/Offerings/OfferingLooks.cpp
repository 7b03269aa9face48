// Equipping collectibles, the looks they give the room, and the morning offering.
#include <algorithm>

#include "Offerings/OfferingEngine.h"
#include "Stats/Stats.h"

namespace vessamire {

// Ownership is tested before the catalogue, and a failure of either leaves the state as it was. A
// target wears one id at a time, so equipping replaces whatever was worn there.
bool OfferingEngine::equip(std::string_view id, OfferingState& state) const {
  if (!state.owns(id)) return false;
  const CollectibleCatalogue::Entry* entry = collectibles.entry(id);
  if (!entry) return false;
  state.equipped.insert_or_assign(entry->target, std::string(id));
  return true;
}

// The map is keyed by target, so the id is searched for among the values. An id that is not worn
// changes nothing.
void OfferingEngine::unequip(std::string_view id, OfferingState& state) {
  std::erase_if(state.equipped, [&](const auto& pair) { return pair.second == id; });
}

RoomLooks OfferingEngine::looks(const OfferingState& state, std::optional<std::string_view> previewing) const {
  // A copy, so a preview shows in the result without touching the state. The previewed id need not
  // be owned; one the catalogue lacks leaves the worn looks as they are.
  auto worn = state.equipped;
  if (previewing) {
    if (const CollectibleCatalogue::Entry* preview = collectibles.entry(*previewing)) {
      worn.insert_or_assign(preview->target, std::string(*previewing));
    }
  }
  RoomLooks looks;
  // Only the worn ids matter; each names its own target through the catalogue.
  for (const auto& [target, id] : worn) {
    const CollectibleCatalogue::Entry* entry = collectibles.entry(id);
    if (!entry) continue;
    // Variants and skins are kept per target, so many can show together. Effect and theme are
    // single values: if several worn entries set one, the last in target order stays.
    switch (entry->collectible.kind) {
      case Collectible::Kind::pieceVariant: looks.variants.insert_or_assign(entry->target, entry->look); break;
      case Collectible::Kind::companionSkin: looks.characters.insert_or_assign(entry->target, entry->look); break;
      case Collectible::Kind::effect: looks.effect = entry->look; break;
      case Collectible::Kind::roomTheme: looks.theme = entry->look; break;
    }
  }
  return looks;
}

OfferingEngine::Looks OfferingEngine::looks(const OfferingState& state) const {
  // The explicit nullopt picks the two-argument overload above; the effect and theme it finds are
  // dropped here.
  RoomLooks all = looks(state, std::nullopt);
  return {std::move(all.variants), std::move(all.characters)};
}

std::optional<OfferingEngine::Morning> OfferingEngine::morning(Time time, OfferingState& state,
                                                               std::optional<Time> installedAt) const {
  const int64_t day = Stats::dayNumber(time, calendar);
  if (state.lastMorningDay == day) return std::nullopt;
  // Marked before the slots are looked at, so a slotted and an opened offering both use up the
  // day, and a second call on that day returns none.
  state.lastMorningDay = day;
  const std::string id = "morning-" + std::to_string(day);
  if (std::any_of(state.slots.begin(), state.slots.end(), [](const auto& slot) { return !slot.has_value(); })) {
    auto offering = earn(Offering::Kind::paper, std::string(Offering::morningTitle), id, true, time, state);
    // If earn gives nothing back, control falls through to opening on the spot.
    if (offering) return Morning{Morning::Slotted{std::move(*offering)}};
  }
  // Every slot is full: the morning's offering is opened on the spot
  // rather than turned into petals.
  const Offering offering{id, Offering::Kind::paper, std::string(Offering::morningTitle), time, 0, 0};
  // This offering never enters a slot, but contents still credits its petals and items to the
  // state and moves the opening counters.
  return Morning{Morning::Opened{contents(offering, state, time, installedAt, std::nullopt, std::nullopt)}};
}

}  // namespace vessamire
