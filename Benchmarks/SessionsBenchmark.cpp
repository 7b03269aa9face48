// How fast the session registry folds activities, whatever the number of
// sessions it holds, and how fast command lines are scanned for milestones,
// whatever their length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sessions/MilestoneDetector.h"
#include "Sessions/SessionRegistry.h"

namespace vessamire {
namespace {
namespace sessionsBenchmark {

std::string sessionID(int64_t index) { return "claude-code:session-" + std::to_string(index); }

// A small deterministic generator, so every run folds the same stream.
struct Generator {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  }
};

AgentEvent eventNumber(uint64_t n) {
  switch (n % 6) {
    case 0: return events::ToolUsed{"Bash", "git status && make -j4"};
    case 1: return events::PromptSubmitted{"Fix the failing test in the parser"};
    case 2: return events::ToolUsed{"Edit", "Sources/Parser.cpp"};
    case 3: return events::CodePushed{};
    case 4: return events::WaitingForUser{std::string("Question for you"), std::nullopt};
    default: return events::TurnCompleted{};
  }
}

// Activities per second applied to a registry already holding `range(0)`
// started sessions. Each activity is newer than anything before it, so
// every one is applied. With `range(1)` = 1 every activity goes to a random
// session (the worst case for the memory caches); with a larger run length
// each session gets that many activities in a row, as a listener's batch
// does.
void RegistryFold(benchmark::State& state) {
  const int64_t sessions = state.range(0);
  const int64_t runLength = state.range(1);
  SessionRegistry registry;
  for (int64_t i = 0; i < sessions; ++i) {
    (void)registry.apply(AgentActivity{sessionID(i) + ":start", sessionID(i), 0,
                                       events::SessionStarted{AgentKind::claudeCode, "/work/app", std::nullopt}});
  }
  constexpr size_t batch = 1 << 16;
  std::vector<AgentActivity> activities;
  activities.reserve(batch);
  Generator random;
  std::string session;
  for (size_t i = 0; i < batch; ++i) {
    if (i % static_cast<size_t>(runLength) == 0) {
      session = sessionID(static_cast<int64_t>(random.next() % static_cast<uint64_t>(sessions)));
    }
    activities.push_back(AgentActivity{session + ":" + std::to_string(i), session, static_cast<Time>(i + 1),
                                       eventNumber(random.next())});
  }
  int64_t applied = 0;
  for (auto _ : state) {
    for (auto& activity : activities) {
      applied += isApplied(registry.apply(activity)) ? 1 : 0;
      activity.timestamp += static_cast<Time>(batch);  // same ids, later times: applied again next pass
    }
  }
  if (applied != static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch)) {
    state.SkipWithError("an activity was not applied");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}
BENCHMARK(RegistryFold)
    ->ArgNames({"sessions", "run"})
    ->ArgsProduct({{10, 1000, 100000}, {1, 16}})
    ->Unit(benchmark::kMillisecond);

std::string commandLine(size_t length, bool unicode) {
  const std::string segment =
      unicode ? "cd r\u00e9po && FOO=1 git -C d\u00efr push origin ma\u0301in; echo '\u00fcber \U0001F600' | grep \"x\" # n\u00f6te\n"
              : "cd repo && FOO=1 git -C dir push origin main; echo 'quoted text' | grep \"x\" # note\n";
  std::string line;
  while (line.size() < length) line += segment;
  return line;
}

// Command lines of `range(0)` bytes; bytes per second should not fall as lines grow.
void ScanCommandLine(benchmark::State& state, bool unicode) {
  const std::string line = commandLine(static_cast<size_t>(state.range(0)), unicode);
  for (auto _ : state) {
    auto milestones = MilestoneDetector::milestonesInShellCommand(line);
    benchmark::DoNotOptimize(milestones);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK_CAPTURE(ScanCommandLine, ascii, false)->RangeMultiplier(16)->Range(64, 1 << 20);
BENCHMARK_CAPTURE(ScanCommandLine, unicode, true)->RangeMultiplier(16)->Range(64, 1 << 20);

// Nested shells and eval to the depth limit: each level scans its script again.
void ScanNestedCommandLine(benchmark::State& state) {
  const std::string line = "bash -lc \"sh -c 'eval git push'\" && gh pr create --fill";
  for (auto _ : state) {
    auto milestones = MilestoneDetector::milestonesInShellCommand(line);
    benchmark::DoNotOptimize(milestones);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ScanNestedCommandLine);

}  // namespace sessionsBenchmark
}  // namespace
}  // namespace vessamire
