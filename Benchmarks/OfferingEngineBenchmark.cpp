// How fast the offering economy answers what the app asks of it: opening a
// jade offering for a player who owns most of the catalogue (duplicates,
// equipping), drawing a day's shop, a purchase, the looks of a full
// wardrobe with a preview, an activity fed through the meter into filling
// offerings, and the odds lines of a kind in a locale.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Offerings/OfferingEngine.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
namespace offeringEngineBenchmark {

constexpr Time t0 = 790000000;

OfferingEngine makeEngine() {
  return OfferingEngine(CollectibleCatalogue::standard(), Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()));
}

// A player who owns every second collectible and wears what it can.
OfferingState wellUsed(const OfferingEngine& engine) {
  OfferingState state(12345, t0, 0);
  const auto all = engine.collectibles.collectibles();
  for (size_t i = 0; i < all.size(); i += 2) {
    state.collection.push_back(all[i].id);
    (void)engine.equip(all[i].id, state);
  }
  state.openings = 25;
  state.legendaries = 1;
  state.petals = 5000;
  return state;
}

void BM_OpenJade(benchmark::State& bench) {
  const OfferingEngine engine = makeEngine();
  const OfferingState base = wellUsed(engine);
  for (auto _ : bench) {
    OfferingState state = base;
    state.slots[0] = Offering{"offering-1", Offering::Kind::jade, "Jade Offering", t0, 0, 0};
    benchmark::DoNotOptimize(engine.open("offering-1", state, t0, t0, AgentKind::codex, std::nullopt));
  }
}
BENCHMARK(BM_OpenJade);

void BM_Shop(benchmark::State& bench) {
  const OfferingEngine engine = makeEngine();
  const OfferingState state = wellUsed(engine);
  Time date = t0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(engine.shop(date, state));
    date += 86400;
  }
}
BENCHMARK(BM_Shop);

void BM_BuyFeatured(benchmark::State& bench) {
  const OfferingEngine engine = makeEngine();
  const OfferingState base = wellUsed(engine);
  const std::string id = engine.shop(t0, base).daily.back().id;
  for (auto _ : bench) {
    OfferingState state = base;
    benchmark::DoNotOptimize(engine.buy(id, t0, state));
  }
}
BENCHMARK(BM_BuyFeatured);

void BM_LooksWithPreview(benchmark::State& bench) {
  const OfferingEngine engine = makeEngine();
  const OfferingState state = wellUsed(engine);
  for (auto _ : bench) benchmark::DoNotOptimize(engine.looks(state, "mat.moonlit"));
}
BENCHMARK(BM_LooksWithPreview);

void BM_ApplyActivity(benchmark::State& bench) {
  VessamireState state;
  state.offerings = OfferingEngine::newState(t0, 0);
  for (int i = 0; i < 4; ++i) {
    (void)OfferingEngine::earn(Offering::Kind::moonlit, std::nullopt, std::nullopt, false, t0, state.offerings);
  }
  Time t = t0;
  int64_t step = 0;
  for (auto _ : bench) {
    t += 15;
    const std::string session = "codex:s" + std::to_string(step++ % 8);
    benchmark::DoNotOptimize(OfferingEngine::apply({session + ":" + std::to_string(step), session, t,
                                                    events::ToolUsed{"Bash", "make"}},
                                                   {}, state, t));
  }
}
BENCHMARK(BM_ApplyActivity);

void BM_OddsLines(benchmark::State& bench) {
  const OfferingOdds odds = OfferingEngine::odds(Offering::Kind::jade);
  for (auto _ : bench) benchmark::DoNotOptimize(odds.lines("de_DE"));
}
BENCHMARK(BM_OddsLines);

}  // namespace offeringEngineBenchmark
}  // namespace
}  // namespace vessamire
