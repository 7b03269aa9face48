// The tmux listing parser on a busy server's listing, and the cost of one
// short outside program run through the process runner (the drivers run
// one per step).
#include <benchmark/benchmark.h>

#include <string>

#include "Terminal/CommandRunner.h"
#include "Terminal/TmuxMultiplexer.h"

namespace {
namespace terminalBenchmark {

// Builds one row per pane with five tab-separated fields: a "%" id, a number counting up from
// 20000, a "1" for every tenth row and "0" otherwise, the name node, and a path. Row 9, for
// instance, starts with %9, 20009 and 1.
std::string listing(int panes) {
  std::string text;
  for (int i = 0; i < panes; ++i) {
    text.append("%").append(std::to_string(i)).append("\t").append(std::to_string(20000 + i));
    text.append("\t").append(i % 10 == 9 ? "1" : "0").append("\tnode\t/home/someone/projects/repository-");
    text.append(std::to_string(i)).append("/src\n");
  }
  return text;
}

void ParseTmuxListing(benchmark::State& state) {
  const std::string text = listing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto panes = vessamire::TmuxMultiplexer::panes(text, "tmux -L work");
    benchmark::DoNotOptimize(panes);
  }
  // Items are rows, so the rates for 10 and 200 panes compare directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseTmuxListing)->Arg(10)->Arg(200);

void RunShortProgram(benchmark::State& state) {
  const vessamire::ProcessCommandRunner runner(10);
  for (auto _ : state) {
    auto output = runner.run("/bin/echo", {"ready"});
    if (!output) state.SkipWithError("echo did not run");
    benchmark::DoNotOptimize(output);
  }
}
// Wall-clock time is needed because the work happens in a child process, and the time spent
// waiting for it does not count as CPU time here.
BENCHMARK(RunShortProgram)->UseRealTime();

void RunWithMegabyteInput(benchmark::State& state) {
  const vessamire::ProcessCommandRunner runner(10);
  const std::string input(1 << 20, 'x');
  for (auto _ : state) {
    auto output = runner.run("/bin/cat", {}, input);
    // Only the size is compared, which catches a truncated echo without scanning a mebibyte inside
    // the timed loop.
    if (!output || output->standardOutput.size() != input.size()) state.SkipWithError("cat did not echo");
    benchmark::DoNotOptimize(output);
  }
  // The mebibyte travels in and back out but is counted once.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(RunWithMegabyteInput)->UseRealTime();

}  // namespace terminalBenchmark
}  // namespace
