// How fast the room finds places for companions: the candidate spots of one
// status in the standard room with every piece, placing four agents from
// scratch and again while keeping their places (what every update of the
// room does), and the candidate spots of larger empty floors.
#include <benchmark/benchmark.h>

#include "Resident/RoomCompanions.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
namespace roomCompanionsBenchmark {

using Status = AgentPanelStatus;

CompanionFloor fullStandardRoom() {
  CompanionSpot::PieceIDs every;
  for (const Piece& piece : PieceCatalogue::standard().pieces) every.insert(piece.id);
  return CompanionFloor::standard(every);
}

std::vector<CompanionAgent> fourAgents() {
  return {
      {"claude-code:1", AgentKind::claudeCode, Status::working, "vessamire", std::nullopt, {}},
      {"codex:2", AgentKind::codex, Status::waiting, "vessamire", std::nullopt, {}},
      {"pi:3", AgentKind::pi, Status::idle, "notes", std::nullopt, {}},
      {"cursor:4", AgentKind::cursor, Status::working, "site", std::nullopt, {}},
  };
}

void SpotsInTheStandardRoom(benchmark::State& run) {
  const CompanionFloor floor = fullStandardRoom();
  const auto status = static_cast<Status>(run.range(0));
  for (auto _ : run) benchmark::DoNotOptimize(RoomCompanions::spots(status, floor));
}
BENCHMARK(SpotsInTheStandardRoom)->DenseRange(0, 3);

void PlaceFourFromScratch(benchmark::State& run) {
  const CompanionFloor floor = fullStandardRoom();
  const auto agents = fourAgents();
  for (auto _ : run) benchmark::DoNotOptimize(RoomCompanions::place(agents, floor, {}, std::nullopt, {}));
}
BENCHMARK(PlaceFourFromScratch);

void PlaceFourKeepingPlaces(benchmark::State& run) {
  const CompanionFloor floor = fullStandardRoom();
  const auto agents = fourAgents();
  const auto keeping = RoomCompanions::place(agents, floor, {}, std::nullopt, {});
  for (auto _ : run) benchmark::DoNotOptimize(RoomCompanions::place(agents, floor, keeping, std::nullopt, {}));
}
BENCHMARK(PlaceFourKeepingPlaces);

void SpotsOnLargerFloors(benchmark::State& run) {
  const int64_t side = run.range(0);
  const CompanionFloor floor({side, side}, CompanionFloor::Placements{}, {});
  for (auto _ : run) benchmark::DoNotOptimize(RoomCompanions::spots(Status::waiting, floor));
  run.SetComplexityN(side * side);
}
BENCHMARK(SpotsOnLargerFloors)->RangeMultiplier(4)->Range(8, 128)->Complexity();

}  // namespace roomCompanionsBenchmark
}  // namespace
}  // namespace vessamire
