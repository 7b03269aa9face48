// Runs the offering economy over a game state read from arbitrary bytes, as
// "vessamire.json" holds it (hand-edited files included): activities fed,
// achievements and milestones given, the housewarming and morning
// offerings, every slot opened, the shop drawn and bought from, looks
// equipped and previewed. Nothing may crash, overflow or stall, whatever
// counters, minutes, petals or ids the file held; the purse never goes
// below what a purchase may take, and a refused purchase changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Achievements/Achievement.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Offerings/OfferingEngine.h"
#include "Resident/ResidentCharacter.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  auto read = json::decode<VessamireState>(*parsed);
  if (!read) return 0;
  VessamireState& state = *read;
  const OfferingEngine engine(CollectibleCatalogue::standard(),
                              Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()));
  OfferingState& offerings = state.offerings;
  const Time now = offerings.agentMinutes.through().value_or(state.installedAt.value_or(800000000));

  Achievement medium;
  medium.id = "fuzz";
  medium.size = Achievement::Size::medium;
  (void)OfferingEngine::apply({"codex:f:1", "codex:f", now + 30, events::ToolUsed{"Bash", "ls"}}, {medium}, state,
                              now);
  (void)OfferingEngine::apply({"codex:f:2", "codex:f", now + 200000, events::ToolUsed{"Bash", "ls"}}, {}, state, now);
  OfferingEngine::advance(now + 900, offerings);
  (void)OfferingEngine::give({medium}, now, state);
  (void)OfferingEngine::housewarming(now, offerings);
  (void)engine.morning(now, offerings, state.installedAt);
  (void)OfferingEngine::opening(offerings);
  OfferingEngine::fillProgress(offerings);
  for (const Offering& offering : offerings.offerings()) {
    (void)engine.open(offering.id, offerings, now, state.installedAt, offerings.agentMinutes.favouriteKind(),
                      ResidentCharacter::cybunny);
  }

  const Shop shop = engine.shop(now, offerings);
  for (const Collectible& item : shop.items()) {
    const OfferingState before = offerings;
    if (!engine.buy(item.id, now, offerings) && !(offerings == before)) __builtin_trap();
  }
  for (const std::string& id : std::vector<std::string>(offerings.collection)) (void)engine.equip(id, offerings);
  (void)engine.looks(offerings, shop.featured ? std::optional<std::string_view>(shop.featured->id) : std::nullopt);
  (void)engine.looks(offerings);
  if (!offerings.collection.empty()) OfferingEngine::unequip(offerings.collection.front(), offerings);
  (void)json::write(json::encode(offerings));
  return 0;
}
