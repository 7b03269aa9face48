// What the room's life costs per update and per animation frame: placing the
// sub-agent wisps of four companions (from scratch and keeping their slots)
// with the changes between layouts, every wisp's offset and occlusion for one
// frame, attention marks, a vignette pick, and a desk-tray callout that has to
// fall back to its smallest overlap.
#include <benchmark/benchmark.h>

#include "Resident/RoomAttention.h"
#include "Resident/RoomVignette.h"
#include "Resident/RoomWisps.h"
#include "Scene/DeskTray.h"

namespace vessamire {
namespace {
namespace roomLifeBenchmark {

using Status = AgentPanelStatus;

// Every agent gets the same sub-agent names, so a name such as "task-0" is unique only within its
// agent. With `subAgents` at 5, the four agents hold 20 sub-agents between them.
std::vector<CompanionAgent> fourAgents(int64_t subAgents) {
  std::vector<CompanionAgent> agents = {
      {"claude-code:1", AgentKind::claudeCode, Status::working, "vessamire", std::nullopt, {}},
      {"codex:2", AgentKind::codex, Status::waiting, "vessamire", std::nullopt, {}},
      {"pi:3", AgentKind::pi, Status::idle, "notes", std::nullopt, {}},
      {"cursor:4", AgentKind::cursor, Status::working, "site", std::nullopt, {}},
  };
  for (auto& agent : agents) {
    for (int64_t index = 0; index < subAgents; ++index) agent.subAgents.push_back("task-" + std::to_string(index));
  }
  return agents;
}

// Pairs agents with spots by index. The remainder keeps the lookup inside the array, so a fifth
// agent would share the laptop spot with the first.
std::vector<CompanionPlacement> placements(const std::vector<CompanionAgent>& agents) {
  const CompanionSpot spots[] = {CompanionSpot::laptop(), CompanionSpot::right(), CompanionSpot::nook(),
                                 CompanionSpot::back()};
  std::vector<CompanionPlacement> result;
  for (size_t index = 0; index < agents.size(); ++index) result.emplace_back(agents[index], spots[index % 4]);
  return result;
}

// The argument counts sub-agents per agent, so `Arg(50)` hands 200 to each call. The empty last
// argument means there is no earlier layout to keep.
void PlaceWispsFromScratch(benchmark::State& run) {
  const auto agents = fourAgents(run.range(0));
  const auto placed = placements(agents);
  for (auto _ : run) benchmark::DoNotOptimize(RoomWisps::place(agents, placed, {}));
}
BENCHMARK(PlaceWispsFromScratch)->Arg(1)->Arg(5)->Arg(50);

void PlaceWispsKeepingAndChanges(benchmark::State& run) {
  auto agents = fourAgents(run.range(0));
  const auto placed = placements(agents);
  const auto before = RoomWisps::place(agents, placed, {});
  // Erasing needs a non-empty list, so the benchmark's arguments must stay at 1 or more. The
  // remaining names move up one index: "task-1" becomes first, while `before` still holds the
  // layout made with "task-0".
  for (auto& agent : agents) agent.subAgents.erase(agent.subAgents.begin());  // one finishes everywhere
  // `after` never replaces `before`, so each iteration measures the same step, from 20 sub-agents
  // to 16 when the argument is 5.
  for (auto _ : run) {
    auto after = RoomWisps::place(agents, placed, before);
    benchmark::DoNotOptimize(RoomWisps::changes(before, after, agents, placed));
  }
}
BENCHMARK(PlaceWispsKeepingAndChanges)->Arg(5)->Arg(50);

void WispFrame(benchmark::State& run) {
  const auto agents = fourAgents(3);
  const auto groups = RoomWisps::place(agents, placements(agents), {});
  double time = 0;
  for (auto _ : run) {
    int hidden = 0;
    for (const auto& group : groups) {
      // The occluder is built again for each group on each frame, so its construction is part of
      // the measured cost.
      const RoomWisps::Occluder spirit(group.kind, false, 3);
      for (const auto& wisp : group.wisps) hidden += spirit.hides(wisp.orbit().offset(time)) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hidden);
    // Moves the animation on by a sixtieth of a second, so that successive iterations ask for
    // offsets at different times; 60 iterations cover one second.
    time += 1.0 / 60;
  }
}
BENCHMARK(WispFrame);

void AttentionUpdate(benchmark::State& run) {
  // "codex:2" is listed twice, so the update also meets a repeated id.
  const std::vector<std::string> waiting = {"codex:2", "claude-code:1", "pi:3", "codex:2"};
  const std::vector<std::string> fewer = {"pi:3"};
  // Lives outside the loop, so each update works against what the one before left behind. The
  // lists alternate, four entries with `false` and then one with `true`, which keeps the input
  // changing.
  RoomAttention attention;
  bool flip = false;
  for (auto _ : run) {
    benchmark::DoNotOptimize(attention.update(flip ? fewer : waiting, flip));
    flip = !flip;
  }
}
BENCHMARK(AttentionUpdate);

void VignettePick(benchmark::State& run) {
  const RoomVignette::Context context{.resident = ResidentCharacter::frog,
                                      .idle = {"pi:3", "cursor:4"},
                                      .wispsOut = 2,
                                      .unlocked = {"lantern", "bookshelf", "bed", "laptop"},
                                      .phase = RoomLighting::Phase::night};
  int64_t turn = 0;
  // Only the turn changes between picks, counting up from 0 while the context stays the same.
  for (auto _ : run) benchmark::DoNotOptimize(RoomVignette::pick(context, turn++));
}
BENCHMARK(VignettePick);

void CalloutFallingBack(benchmark::State& run) {
  const Rect over(10, 0, 10, 4);
  // Spans the full width of the bounds and leaves 5 free above it (0 to 5) and 5 below (15 to 20).
  // A callout 10 high therefore cannot clear it: at the top or the bottom edge it still overlaps
  // by 5, in the middle by 10.
  const Rect avoided(0, 5, 30, 10);
  const Rect bounds(0, 0, 30, 20);
  for (auto _ : run) benchmark::DoNotOptimize(DeskTray::calloutOrigin({10, 10}, over, avoided, bounds, 1));
}
BENCHMARK(CalloutFallingBack);

}  // namespace roomLifeBenchmark
}  // namespace
}  // namespace vessamire
