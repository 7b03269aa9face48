// The watch's judgement of which process is which session's run under a
// long soak of random sequences (the property test runs a few hundred in
// CI): each iteration explores one seed; a broken promise stops the run
// with the seed and the steps that led to it. The agents tell more than
// the files they hold: command lines name sessions, hooks report runs.
// Start elsewhere with
// RUN_JUDGEMENT_SEED; run for ten minutes with --benchmark_min_time=600.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "RunJudgementWorld.h"

namespace {
namespace runJudgementSoak {

namespace RunJudgementWorld = vessamire::testing::RunJudgementWorld;

void RunJudgementSoak(benchmark::State& state) {
  const char* from = std::getenv("RUN_JUDGEMENT_SEED");
  uint64_t seed = from ? std::strtoull(from, nullptr, 10) : 1;
  for (auto _ : state) {
    if (auto fault = RunJudgementWorld::explore(seed, 600, RunJudgementWorld::Telling::namesAndReports)) {
      state.SkipWithError(("seed " + std::to_string(seed) + "\n" + *fault).c_str());
      break;
    }
    ++seed;
  }
  state.counters["seeds"] = static_cast<double>(state.iterations());
}
BENCHMARK(RunJudgementSoak)->Unit(benchmark::kMillisecond);

}  // namespace runJudgementSoak
}  // namespace
