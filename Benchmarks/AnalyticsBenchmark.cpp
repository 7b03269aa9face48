// How fast analytics keeps up with the app: the activity tally over a batch
// the listening loop yields, recording into a state with a few dozen open
// tallies, the hourly roll of a full queue, the upload body of one batch and
// reading a full "analytics.json" back at launch.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Analytics/AnalyticsActivityTally.h"
#include "Analytics/AnalyticsState.h"
#include "Analytics/AnalyticsWire.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"

namespace vessamire {
namespace {
namespace analyticsBenchmark {

constexpr Time start = 800000000;

AnalyticsState fullState() {
  AnalyticsState state(UUID::random());
  for (int i = 0; i < 1000; ++i) state.record(AnalyticsEvent::AppLaunched{}, 1, start + i);
  for (const auto& event : AnalyticsEvent::allCases()) state.record(event, 3, start + 1000);
  return state;
}

// 200 activities over 20 sessions, half of them new to the tally each round.
void TallyActivities(benchmark::State& run) {
  std::vector<AgentActivity> activities;
  for (int i = 0; i < 200; ++i) {
    const std::string session = "codex:s" + std::to_string(i % 20);
    AgentActivity activity{session + ":" + std::to_string(i), session, start + i, events::TurnCompleted{}};
    if (i % 3 == 0) activity.event = events::WaitingForUser{};
    activities.push_back(std::move(activity));
  }
  const auto kind = [](const std::string& id) { return agentOfID(id); };
  for (auto _ : run) {
    AnalyticsActivityTally tally(start);
    benchmark::DoNotOptimize(tally.count(activities, kind));
  }
}
BENCHMARK(TallyActivities);

void RecordIntoOpenTallies(benchmark::State& run) {
  AnalyticsState state = fullState();
  const auto& events = AnalyticsEvent::allCases();
  size_t i = 0;
  for (auto _ : run) {
    state.record(events[i++ % events.size()], 1, start + 1000);
  }
}
BENCHMARK(RecordIntoOpenTallies);

void RollFullQueue(benchmark::State& run) {
  const AnalyticsState full = fullState();
  for (auto _ : run) {
    AnalyticsState state = full;
    state.roll(start + 7200);
    benchmark::DoNotOptimize(state.pending.size());
  }
}
BENCHMARK(RollFullQueue);

void UploadBodyOfOneBatch(benchmark::State& run) {
  AnalyticsState state = fullState();
  state.roll(start + 7200);
  const auto batch = state.nextBatch();
  for (auto _ : run) benchmark::DoNotOptimize(AnalyticsWire::body(state.installID, {"1.0", "15.0.0"}, batch));
}
BENCHMARK(UploadBodyOfOneBatch);

void ReadFullFile(benchmark::State& run) {
  AnalyticsState state = fullState();
  state.roll(start + 7200);
  const std::string text = json::write(json::encode(state), {.pretty = true, .escapeSlashes = true});
  for (auto _ : run) benchmark::DoNotOptimize(json::decode<AnalyticsState>(*json::parse(text)));
  run.SetBytesProcessed(static_cast<int64_t>(run.iterations() * text.size()));
}
BENCHMARK(ReadFullFile);

}  // namespace analyticsBenchmark
}  // namespace
}  // namespace vessamire
