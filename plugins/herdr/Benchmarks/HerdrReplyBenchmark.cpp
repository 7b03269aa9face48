// How long the bridge takes to read Herdr's session snapshot: a typical
// session of a dozen panes, and a snapshot as close to the 4 MiB limit as
// it comes, which the runner still accepts.
#include <benchmark/benchmark.h>

#include <string>

#include "HerdrReply.h"

namespace {

using namespace vessamire::herdr;

std::string snapshot(size_t panes, size_t limit) {
  std::string text = R"({"id":"1","result":{"type":"snapshot","snapshot":{"workspaces":[],"panes":[)";
  for (size_t i = 0; i < panes; ++i) {
    std::string pane = R"({"pane_id":"p)" + std::to_string(i) + R"(","terminal_id":"t)" + std::to_string(i) +
                       R"(","workspace_id":"w1","focused":false,"cwd":"/home/u/projects/shop",)"
                       R"("agent_session":{"agent":"claude","value":"4f1c2d3e-5a6b-4c7d-8e9f-)" +
                       std::to_string(100000000000 + i) + R"("}},)";
    if (text.size() + pane.size() + 8 > limit) break;
    text += pane;
  }
  if (text.back() == ',') text.pop_back();
  text += "]}}}";
  return text;
}

void TypicalSnapshot(benchmark::State& state) {
  const std::string reply = snapshot(12, 1 << 30);
  for (auto _ : state) benchmark::DoNotOptimize(readHerdrReply(reply).hasValue());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(TypicalSnapshot);

void LargestSnapshot(benchmark::State& state) {
  const std::string reply = snapshot(1000000, 4 * 1024 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(readHerdrReply(reply).hasValue());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(LargestSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
