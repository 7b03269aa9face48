// How fast the island's per-event rules run: the layout the app computes on
// every display change, the yield check over the window list it looks at up
// to four times a second (about 100 to 400 windows on a busy desktop), the
// summons update on every pointer movement, and question opening over the
// waiting sessions on every refresh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Island/IslandGeometry.h"
#include "Island/IslandSummon.h"
#include "Island/IslandYield.h"
#include "Island/QuestionOpening.h"

namespace vessamire {
namespace {
namespace islandBenchmark {

void LayoutWithNotch(benchmark::State& run) {
  const IslandScreen screen(Rect(0, 0, 1512, 982), 32, 664.0, 664.0, 24);
  for (auto _ : run) benchmark::DoNotOptimize(IslandGeometry::layout(screen, IslandMetrics::standard(), 340.0));
}
BENCHMARK(LayoutWithNotch);

// A window list where nothing covers the island: every window is checked.
void OverlappingNone(benchmark::State& run) {
  const IslandYield::Place place{Rect(636, 950, 240, 32), Rect(0, 0, 1512, 982), 32, 100};
  std::vector<IslandYield::Window> windows;
  for (int64_t i = 0; i < run.range(0); ++i) {
    const double x = static_cast<double>(i % 40) * 30;
    windows.push_back({Rect(x, 100, 600, 700), i % 3 == 0 ? 3 : 0, static_cast<int32_t>(200 + i), 1, true});
  }
  for (auto _ : run) benchmark::DoNotOptimize(IslandYield::overlapping(windows, place));
  run.SetItemsProcessed(run.iterations() * run.range(0));
}
BENCHMARK(OverlappingNone)->Arg(100)->Arg(400);

void SummonPointerMoves(benchmark::State& run) {
  const std::vector<IslandSummon::Spot> spots = {{"A", Rect(636, 950, 240, 32)},
                                                 {"B", Rect(2372, 1055, 200, 25)},
                                                 {"C", Rect(-1060, 1055, 200, 25)}};
  const std::optional<std::string> placed = "A";
  IslandSummon summon;
  Time now = 0;
  for (auto _ : run) {
    now += 0.01;
    summon.update({2472, 1080}, 1, spots, false, placed, now);
    if (summon.summoned) summon.reset();
  }
}
BENCHMARK(SummonPointerMoves);

// The same waiting sessions on every refresh: nothing new, nothing settled.
void QuestionOpeningSteady(benchmark::State& run) {
  std::vector<QuestionOpening::Ask> asks;
  for (int64_t i = 0; i < run.range(0); ++i)
    asks.push_back({"claude-code:" + std::to_string(i), 1000 + static_cast<double>(i)});
  QuestionOpening opening(900, AttentionDecider::Rules::standard);
  (void)opening.update(asks, 1100, true);
  for (auto _ : run) benchmark::DoNotOptimize(opening.update(asks, 1100, true));
}
BENCHMARK(QuestionOpeningSteady)->Arg(4)->Arg(64);

}  // namespace islandBenchmark
}  // namespace
}  // namespace vessamire
