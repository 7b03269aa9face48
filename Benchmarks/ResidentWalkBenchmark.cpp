// How long the keeper's searches take: `reach` and `path` on the standard
// room with every piece placed, and on a 20 × 20 ground with scattered
// blocks and seats. The search scans its open tiles for the cheapest one
// instead of keeping a priority queue, which suits rooms a few tiles wide;
// a 20 × 20 search should still stay well under a millisecond.
#include <benchmark/benchmark.h>

#include "Resident/ResidentGround.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
namespace residentWalkBenchmark {

ResidentGround standardRoom() {
  CompanionSpot::PieceIDs every;
  for (const Piece& piece : PieceCatalogue::standard().pieces) every.insert(piece.id);
  return ResidentGround(CompanionFloor::standard(every));
}

// About one tile in seven blocked and one in thirteen a seat, placed by a
// fixed pattern so every run searches the same room; the corners stay open.
ResidentGround scattered(int64_t side) {
  std::set<RoomTile> blocked;
  ResidentGround::Seats seats;
  for (int64_t row = 0; row < side; ++row) {
    for (int64_t column = 0; column < side; ++column) {
      const int64_t mark = (column * 7 + row * 11 + column * row) % 91;
      const bool corner = (column == 0 || column == side - 1) && (row == 0 || row == side - 1);
      if (corner) continue;
      if (mark % 7 == 3) blocked.insert({column, row});
      else if (mark % 13 == 5) seats.emplace(RoomTile{column, row}, "beanbag");
    }
  }
  return ResidentGround({side, side}, std::move(blocked), std::move(seats), {}, std::nullopt);
}

void ReachStandardRoom(benchmark::State& run) {
  const ResidentGround ground = standardRoom();
  for (auto _ : run) benchmark::DoNotOptimize(ground.reach({2, 3}, true));
}
BENCHMARK(ReachStandardRoom);

void PathStandardRoom(benchmark::State& run) {
  const ResidentGround ground = standardRoom();
  for (auto _ : run) benchmark::DoNotOptimize(ground.path({4, 4}, {1, 1}));
}
BENCHMARK(PathStandardRoom);

void PathOntoCushionStandardRoom(benchmark::State& run) {
  const ResidentGround ground = standardRoom();
  for (auto _ : run) benchmark::DoNotOptimize(ground.pathOnto("floor-cushion", {1, 1}));
}
BENCHMARK(PathOntoCushionStandardRoom);

void ReachScattered(benchmark::State& run) {
  const int64_t side = run.range(0);
  const ResidentGround ground = scattered(side);
  for (auto _ : run) benchmark::DoNotOptimize(ground.reach({0, 0}, true));
  run.counters["tiles"] = static_cast<double>(ground.reach({0, 0}, true).size());
}
BENCHMARK(ReachScattered)->Arg(10)->Arg(20);

void PathScattered(benchmark::State& run) {
  const int64_t side = run.range(0);
  const ResidentGround ground = scattered(side);
  for (auto _ : run) benchmark::DoNotOptimize(ground.path({0, 0}, {side - 1, side - 1}));
  run.counters["steps"] = static_cast<double>(ground.path({0, 0}, {side - 1, side - 1}).size());
}
BENCHMARK(PathScattered)->Arg(10)->Arg(20);

}  // namespace residentWalkBenchmark
}  // namespace
}  // namespace vessamire
