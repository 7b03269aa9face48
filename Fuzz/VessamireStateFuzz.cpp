// Reads the game state from arbitrary bytes, as "vessamire.json" holds it
// (hand-edited files included), writes it back as the store does and reads
// that again: the second reading must equal the first and write the same
// bytes, since leaving out fresh offerings and an empty desk may lose
// nothing. Then uses what was read: the meter advanced and fed, the
// generators drawn, the desk put away, the state's queries. Nothing may
// crash, overflow or stall, whatever numbers the file held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Offerings/CollectibleCatalogue.h"
#include "Offerings/OfferingEngine.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  auto state = json::decode<VessamireState>(*parsed);
  if (!state) return 0;

  const json::WriteOptions file{.pretty = true, .escapeSlashes = true};
  const std::string written = json::write(json::encode(*state), file);
  const auto reparsed = json::parse(written);
  if (!reparsed) __builtin_trap();
  const auto reread = json::decode<VessamireState>(*reparsed);
  if (!reread || !(*reread == *state)) __builtin_trap();
  if (json::write(json::encode(*reread), file) != written) __builtin_trap();

  (void)state->progress().remainingDescription();
  (void)state->unlockedPieceIDs();
  if (!state->pieces.empty()) (void)state->placement(state->pieces.front().pieceID);
  if (!state->achievements.empty()) (void)state->earned(state->achievements.back().id);
  (void)OfferingEngine::newState(state->installedAt, state->progress().total());

  OfferingState& offerings = state->offerings;
  (void)offerings.offerings();
  for (const auto& slot : offerings.slots) {
    if (slot) (void)slot->progress();
  }
  const auto& catalogue = CollectibleCatalogue::standard();
  for (int i = 0; i < 3; ++i) {
    const int64_t pool = offerings.random.intIn(0, 3);
    const auto collectibles = catalogue.collectibles(static_cast<Collectible::Rarity>(pool));
    (void)offerings.owns(collectibles[static_cast<size_t>(
        offerings.random.intIn(0, static_cast<int64_t>(collectibles.size()) - 1))].id);
  }
  SeededRandom shop = offerings.shopSeed;
  (void)shop.intIn(offerings.petals, offerings.earned);

  AgentMinutes& meter = offerings.agentMinutes;
  const Time from = meter.through().value_or(0);
  (void)meter.favouriteKind();
  (void)meter.apply({"codex:f:1", "codex:f", from + 30, events::SessionStarted{AgentKind::codex, {}, {}}});
  (void)meter.apply({"codex:f:2", "codex:f", from + 60, events::ToolUsed{"Bash", "ls"}});
  (void)meter.advance(from + 900);
  (void)meter.advance(from + 90000);
  (void)json::write(json::encode(meter));

  (void)state->desk.collectLabel();
  (void)state->desk.leaveScroll();
  (void)state->desk.putAway();
  return 0;
}
