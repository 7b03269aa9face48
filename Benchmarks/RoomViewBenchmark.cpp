// What lumbra-mcp spends per look, room and who call once the snapshot is
// read: building the caller's view of a room with 22 pieces and 20 guardians
// (each with a project, and eight candidate project names to hash), then the
// look text, the who text and the room tool's JSON.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Awareness/RoomView.h"
#include "Foundation/JsonCoding.h"
#include "RoomFixtures.h"

namespace vessamire {
namespace {
namespace roomViewBenchmark {

constexpr size_t pieceCount = 22;
constexpr size_t guardianCount = 20;

RoomSnapshot room() {
  const std::vector<RoomItem> items = testing::numberedRoomItems(pieceCount);
  std::vector<RoomSnapshot::Occupant> occupants;
  const auto& spots = CompanionSpot::all();
  for (size_t i = 0; i < guardianCount; ++i) {
    const auto kind = static_cast<AgentKind>(i % 7);
    const auto status = static_cast<AgentPanelStatus>(i % 4);
    occupants.push_back(RoomSnapshot::Occupant{
        .placement = CompanionPlacement("claude-code:" + std::to_string(i), status, AgentCompanion(kind, status),
                                        spots[i % spots.size()], Facing::frontLeft),
        .activity = ActivityKind::edit,
        .workingSubAgents = static_cast<int64_t>(i % 3),
        .projectName = "project-" + std::to_string(i % 5),
        .process = std::nullopt,
        .processIsAmbiguous = false});
  }
  return RoomSnapshot::build({6, 6}, items, RoomSnapshot::Resident::standard(), occupants, {}, {1, 2},
                             RoomLighting::Phase::night, "5f0c2a9e-1d4b-4c1a-9a57-0d2b7c1e8f3a", 0);
}

// The last name matches, so every candidate is hashed.
const std::vector<std::string> projectNames = {"", "src", "work", "home", "me", "code", "tmp", "project-0"};

void Build(benchmark::State& run) {
  const RoomSnapshot snapshot = room();
  const RoomCaller caller = RoomCaller::guardian(snapshot.guardians[0].handle);
  for (auto _ : run) benchmark::DoNotOptimize(RoomView::build(snapshot, caller, projectNames));
}
BENCHMARK(Build);

void Look(benchmark::State& run) {
  const RoomSnapshot snapshot = room();
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian(snapshot.guardians[0].handle), projectNames);
  for (auto _ : run) benchmark::DoNotOptimize(view.look());
  run.counters["bytes"] = static_cast<double>(view.look().size());
}
BENCHMARK(Look);

void Who(benchmark::State& run) {
  const RoomSnapshot snapshot = room();
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian(snapshot.guardians[0].handle), projectNames);
  for (auto _ : run) benchmark::DoNotOptimize(view.who());
  run.counters["bytes"] = static_cast<double>(view.who().size());
}
BENCHMARK(Who);

void RoomJson(benchmark::State& run) {
  const RoomSnapshot snapshot = room();
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian(snapshot.guardians[0].handle), projectNames);
  size_t bytes = 0;
  for (auto _ : run) {
    const std::string text = json::write(JsonCoding<RoomView>::encode(view));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  run.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RoomJson);

}  // namespace roomViewBenchmark
}  // namespace
}  // namespace vessamire
