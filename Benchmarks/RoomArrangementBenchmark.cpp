// How fast the room's rules answer: the laptop work area of the standard
// room (which scores every tile when no preferred tray spot is clear), a
// move that passes every check, and one refused for the work area, and the
// work area of a large grid whose tray must fall back to scanning tiles.
#include <benchmark/benchmark.h>

#include "RoomFixtures.h"
#include "Unlocks/RoomArrangement.h"

namespace vessamire {
namespace {
namespace roomArrangementBenchmark {

using Layer = RoomPlacement::Layer;

using testing::standardRoom;

void WorkAreaOfTheStandardRoom(benchmark::State& run) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  for (auto _ : run) benchmark::DoNotOptimize(rules.workArea(room));
}
BENCHMARK(WorkAreaOfTheStandardRoom);

void WorkAreaFallingBackToTiles(benchmark::State& run) {
  const int64_t side = run.range(0);
  WorkArea::Placements placements;
  // Every preferred tray spot lies on one of these tiles.
  const std::set<RoomTile> covered = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
  for (auto _ : run) {
    benchmark::DoNotOptimize(WorkArea({2, 2, Layer::object, Facing::frontLeft}, {side, side}, placements, covered));
  }
  run.SetComplexityN(side * side);
}
BENCHMARK(WorkAreaFallingBackToTiles)->RangeMultiplier(4)->Range(8, 512)->Complexity();

void MoveAllowed(benchmark::State& run) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  for (auto _ : run) benchmark::DoNotOptimize(rules.move("lantern", {4, 4, Layer::object, std::nullopt}, room));
}
BENCHMARK(MoveAllowed);

void MoveRefusedForTheWorkArea(benchmark::State& run) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  for (auto _ : run) benchmark::DoNotOptimize(rules.move("lantern", {2, 3, Layer::object, std::nullopt}, room));
}
BENCHMARK(MoveRefusedForTheWorkArea);

}  // namespace roomArrangementBenchmark
}  // namespace
}  // namespace vessamire
