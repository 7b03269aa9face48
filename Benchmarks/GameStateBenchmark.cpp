// How fast the game state keeps up: the agent-minutes meter fed a busy day
// (20 sessions, overlapping, each prompting and using tools every 15 s),
// per activity; and reading and writing "vessamire.json"'s state member for
// a well-used state (two years of ledger days, 2,000 counted milestones, 40
// pieces, 40 achievements, a full offering state with 500 tracked sessions),
// as the store does on every save and at launch.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Achievements/LocalDay.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Offerings/AgentMinutes.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
namespace gameStateBenchmark {

// Measures the agent-minutes meter over a synthetic day, and the JSON round trip of a large game
// state. The day is a list of activities in time order, built once and fed to a new meter every
// round. The state is filled by hand in one function that both JSON benchmarks use, so writing and
// reading handle the same content with the same options. All times are offsets from this fixed
// moment, which keeps the data equal from run to run.
constexpr Time dayStart = 790000000;

// 20 sessions a day, each starting on the half hour and working 2 hours.
std::vector<AgentActivity> busyDay() {
  // Each session yields 7200 / 15 = 480 activities: one start, 59 prompts and 420 tool uses, so
  // the day holds 9600. With starts 1800 s apart, up to four sessions overlap.
  std::vector<AgentActivity> activities;
  // Steps are the outer loop, so activities of different sessions come out interleaved and in time
  // order; 4 * 60 * 24 steps of 15 s make 24 hours.
  for (int step = 0; step < 4 * 60 * 24; ++step) {
    const Time t = dayStart + step * 15.0;
    for (int session = 0; session < 20; ++session) {
      const Time start = session * 1800.0;
      // The end is exclusive: session 1 runs from 1800 up to, but not including, 9000.
      if (t - dayStart < start || t - dayStart >= start + 7200) continue;
      const std::string id = "codex:s" + std::to_string(session);
      // Must be tested before the prompt case, since every start falls on a multiple of 8 steps
      // (session 1 at step 120) and would otherwise become a prompt. The comparison is exact
      // because these doubles hold whole numbers.
      if (t - dayStart == start) {
        activities.push_back({id + ":start", id, t, events::SessionStarted{AgentKind::codex, {}, {}}});
      } else if (step % 8 == 0) {
        activities.push_back({id + ":" + std::to_string(step), id, t, events::PromptSubmitted{"go"}});
      } else {
        activities.push_back({id + ":" + std::to_string(step), id, t, events::ToolUsed{"Bash", "make"}});
      }
    }
  }
  return activities;
}

void AgentMinutesOverABusyDay(benchmark::State& run) {
  const std::vector<AgentActivity> day = busyDay();
  for (auto _ : run) {
    // The meter keeps what it learns about sessions, so each round needs a new one to count the
    // day from the beginning.
    AgentMinutes meter;
    double minutes = 0;
    for (const AgentActivity& activity : day) minutes += meter.apply(activity);
    benchmark::DoNotOptimize(minutes);
  }
  run.SetItemsProcessed(run.iterations() * static_cast<int64_t>(day.size()));
}
BENCHMARK(AgentMinutesOverABusyDay)->Unit(benchmark::kMillisecond);

VessamireState wellUsedState() {
  VessamireState state;
  state.installedAt = dayStart - 730 * 86400.0;
  state.stats.pushes = 1500;
  state.stats.pullRequests = 300;
  state.stats.researchRuns = 200;
  // The ledger is optional and has to be given a value before the loop reaches through it.
  state.ledger = MilestoneLedger{};
  for (int day = 0; day < 730; ++day) {
    // Treats a month as 31 steps and a year as 372, with days from 1 to 28 so that every date
    // exists. Day 400 gives month 1 + 12 % 12 = 1, day 1 + 8 = 9 and year 2024 + 1, so 2025-01-09.
    const int month = 1 + day / 31 % 12, dayOfMonth = 1 + day % 28, year = 2024 + day / 372;
    state.ledger->days[LocalDay(year, month, dayOfMonth).key()] = MilestoneCounts(2, 1, 0);
  }
  for (int i = 0; i < 2000; ++i) {
    state.countedMilestones["codex:s" + std::to_string(i) + ":7#codePushed"] = dayStart - i * 3600.0;
  }
  for (int i = 0; i < 40; ++i) {
    // Column and row come from the remainder and quotient by 8, so no two of the 40 pieces share a
    // cell: piece 39 goes to 7, 4.
    state.pieces.push_back({"piece-" + std::to_string(i), {i % 8, i / 8, RoomPlacement::Layer::object, Facing::frontLeft}, i % 3 == 0});
    state.achievements.push_back({"achievement-" + std::to_string(i), dayStart - i * 86400.0, "earned", false});
  }
  state.offerings = state.freshOfferings();
  // A reference, so the sessions fed in below land in the state itself. It is filled after the
  // fresh offerings are assigned, which would otherwise replace the meter's contents.
  AgentMinutes& meter = state.offerings.agentMinutes;
  for (int i = 0; i < 500; ++i) {
    const std::string id = "claude-code:s" + std::to_string(i);
    (void)meter.apply({id + ":0", id, dayStart + i, events::SessionStarted{AgentKind::claudeCode, {}, {}}});
    (void)meter.apply({id + ":1", id, dayStart + i + 0.5, events::ToolUsed{"Edit", "x"}});
  }
  state.offerings.slots[0] = Offering{"offering-7", Offering::Kind::jade, "Jade Offering", dayStart, 60, 12.5};
  state.offerings.collection = {"mat.moss", "frog.mint", "room.garden"};
  state.desk = Desk(3);
  return state;
}

const json::WriteOptions stateFile{.pretty = true, .escapeSlashes = true};

void WriteWellUsedState(benchmark::State& run) {
  const VessamireState state = wellUsedState();
  size_t bytes = 0;
  for (auto _ : run) {
    const std::string text = json::write(json::encode(state), stateFile);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  run.SetBytesProcessed(run.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(WriteWellUsedState)->Unit(benchmark::kMillisecond);

void ReadWellUsedState(benchmark::State& run) {
  // Produced by the writer measured above, outside the timing, so reading is tested on exactly
  // what a save produces.
  const std::string text = json::write(json::encode(wellUsedState()), stateFile);
  for (auto _ : run) {
    const auto parsed = json::parse(text);
    auto state = json::decode<VessamireState>(*parsed);
    // Marks the run as failed, so that a decode that gives up early can't pass for a fast one.
    if (!state) run.SkipWithError("the state did not read back");
    benchmark::DoNotOptimize(state);
  }
  run.SetBytesProcessed(run.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(ReadWellUsedState)->Unit(benchmark::kMillisecond);

}  // namespace gameStateBenchmark
}  // namespace
}  // namespace vessamire
