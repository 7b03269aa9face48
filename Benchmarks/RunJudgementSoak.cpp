// The watch's judgement of which process is which session's run under a
// long soak of random sequences (the property test runs a few hundred in
// CI): each iteration explores one seed; a broken promise stops the run
// with the seed and the steps that led to it. The agents tell more than
// the files they hold: command lines name sessions, hooks report runs;
// each seed is explored again with Claude Code's sessions among them,
// whose records name each process's session, and again with their hooks.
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
  using RunJudgementWorld::Telling;
  bool broken = false;
  for (auto _ : state) {
    for (const Telling telling :
         {Telling::namesAndReports, Telling::namesReportsAndRecords, Telling::namesReportsRecordsAndHooks}) {
      if (auto fault = RunJudgementWorld::explore(seed, 600, telling)) {
        const char* world = telling == Telling::namesAndReports          ? " (names and reports)"
                            : telling == Telling::namesReportsAndRecords ? " (and records)"
                                                                         : " (and Claude Code's hooks)";
        state.SkipWithError(("seed " + std::to_string(seed) + world + "\n" + *fault).c_str());
        broken = true;
        break;
      }
    }
    if (broken) break;
    ++seed;
  }
  state.counters["seeds"] = static_cast<double>(state.iterations());
}
BENCHMARK(RunJudgementSoak)->Unit(benchmark::kMillisecond);

}  // namespace runJudgementSoak
}  // namespace
