// What one pass of the host's fold costs when nothing happened (lumbra-watch
// folds one whenever a report or batch arrives, and its table is redrawn
// every second), and when a pass brings a batch of a busy agent's
// activities. Both run the whole day beside the user's agents.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Achievements/AchievementCatalogue.h"
#include "Host/HostPass.h"
#include "Unlocks/PieceCatalogue.h"

namespace {
namespace hostPassBenchmark {

using namespace vessamire;

HostPass hostWithSessions(int sessions, Time now) {
  UnlockEngine engine(PieceCatalogue::standard(), AchievementCatalogue::standard(),
                      Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()));
  VessamireState game = engine.starterState(now - 86400);
  HostPass host(HostPass::Setup{now - 3600, std::move(engine), std::move(game)});
  std::vector<AgentActivity> started;
  for (int i = 0; i < sessions; ++i) {
    const std::string id = "claude-code:s" + std::to_string(i);
    started.push_back({id + ":start", id, now - 600 + i, events::SessionStarted{AgentKind::claudeCode, "/home/u/p" + std::to_string(i), std::nullopt}});
    started.push_back({id + ":tool", id, now - 500 + i, events::ToolUsed{"Bash", "make test"}});
  }
  (void)host.pass({started, {}, {}, {}, {}, now});
  return host;
}

void idlePassOverFiftySessions(benchmark::State& state) {
  const Time now = 820000000;
  HostPass host = hostWithSessions(50, now);
  double at = now;
  for (auto _ : state) {
    auto outcome = host.pass({{}, {}, {}, {}, {}, at += 1});
    benchmark::DoNotOptimize(outcome.sessions.data());
  }
}
BENCHMARK(idlePassOverFiftySessions)->Unit(benchmark::kMicrosecond);

void passWithABatchOfTwentyToolUses(benchmark::State& state) {
  const Time now = 820000000;
  HostPass host = hostWithSessions(10, now);
  double at = now;
  long serial = 0;
  for (auto _ : state) {
    std::vector<AgentActivity> batch;
    at += 1;
    for (int i = 0; i < 20; ++i) {
      batch.push_back({"claude-code:s1:t" + std::to_string(++serial), "claude-code:s1", at + i * 0.01,
                       events::ToolUsed{"Read", "src/main.cpp"}});
    }
    auto outcome = host.pass({std::move(batch), {}, {}, {}, {}, at + 1});
    benchmark::DoNotOptimize(outcome.applied.data());
  }
}
BENCHMARK(passWithABatchOfTwentyToolUses)->Unit(benchmark::kMicrosecond);

}  // namespace hostPassBenchmark
}  // namespace
