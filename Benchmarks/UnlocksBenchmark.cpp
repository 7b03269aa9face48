// How fast the game state is kept: saving and loading "vessamire.json" for a
// well-used installation (2,000 counted milestones at the limit, a year of
// ledger days, 120 projects, the whole collection, every piece of the room,
// a year of counters), and the unlock engine counting one push on that state,
// which forgets the oldest counted milestone and makes one awarding pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Achievements/AchievementCatalogue.h"
#include "Achievements/LocalDay.h"
#include "Foundation/Calendar.h"
#include "Offerings/CollectibleCatalogue.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/UnlockEngine.h"
#include "Unlocks/VessamireStore.h"

namespace vessamire {
namespace {
namespace unlocksBenchmark {

constexpr Time installed = 757382400;  // 1 January 2025
constexpr Time now = installed + 365 * 86400.0;

const UnlockEngine& engine() {
  static const UnlockEngine made(PieceCatalogue::standard(), AchievementCatalogue::standard(),
                                 Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()));
  return made;
}

// The milestone a session's `step` reaches: pushes, then research, then a pull request.
AgentEvent milestoneEvent(int step) {
  if (step == 3) return events::PullRequestOpened{};
  if (step == 2) return events::ResearchPerformed{};
  return events::CodePushed{};
}

// A year of work: every day a few sessions pushing, opening pull requests and
// researching; the state built by the engine itself, then the collection.
VessamireState wellUsedState() {
  VessamireState state = engine().starterState(installed);
  for (int day = 0; day < 365; ++day) {
    for (int session = 0; session < 3; ++session) {
      const std::string id = std::string(session % 2 ? "codex:" : "claude-code:") + std::to_string(day) + "-" +
                             std::to_string(session);
      const Time start = installed + day * 86400.0 + 9 * 3600 + session * 1800;
      const std::string project = "/work/project-" + std::to_string((day * 3 + session) % 120);
      const AgentKind kind = session % 2 ? AgentKind::codex : AgentKind::claudeCode;
      (void)engine().apply({id + ":start", id, start, events::SessionStarted{kind, project, std::nullopt}},
                           state, nullptr, now);
      for (int step = 0; step < 4; ++step) {
        const Time t = start + 60 + step * 120;
        (void)engine().apply({id + ":t" + std::to_string(step), id, t, events::ToolUsed{"Bash", "git push"}}, state,
                             nullptr, now);
        const char* milestone = step == 3 ? "#pullRequestOpened" : step == 2 ? "#researchPerformed" : "#codePushed";
        (void)engine().apply({id + ":m" + std::to_string(step) + milestone, id, t + 30, milestoneEvent(step)}, state,
                             nullptr, now);
      }
    }
  }
  // What a year of this work did not earn (overlapping sessions, a second
  // agent, an hour's stretch) is granted, so every piece stands.
  for (const Achievement& achievement : AchievementCatalogue::standard().achievements) {
    (void)engine().grant(achievement.id, state, now - 3600);
  }
  for (const Collectible& collectible : CollectibleCatalogue::standard().collectibles()) {
    state.offerings.collection.push_back(collectible.id);
  }
  return state;
}

const VessamireState& sample() {
  static const VessamireState made = wellUsedState();
  return made;
}

std::string benchDirectory() {
  const auto directory = std::filesystem::temp_directory_path() / ("vessamire-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  return directory.string();
}

void SaveWellUsedState(benchmark::State& run) {
  const std::string directory = benchDirectory();
  VessamireStore store(directory);
  for (auto _ : run) {
    if (!store.save(sample(), now)) run.SkipWithError("save failed");
  }
  run.counters["bytes"] = static_cast<double>(VessamireStore::encode(sample()).size());
  run.counters["milestones"] = static_cast<double>(sample().countedMilestones.size());
  run.counters["ledgerDays"] = static_cast<double>(sample().ledger->days.size());
  run.counters["pieces"] = static_cast<double>(sample().pieces.size());
  std::filesystem::remove_all(directory);
}
BENCHMARK(SaveWellUsedState)->Unit(benchmark::kMillisecond);

void LoadWellUsedState(benchmark::State& run) {
  const std::string directory = benchDirectory();
  VessamireStore store(directory);
  if (!store.save(sample(), now)) run.SkipWithError("save failed");
  for (auto _ : run) {
    auto loaded = store.load(engine(), now);
    if (!std::holds_alternative<VessamireStore::FromFile>(loaded.source)) run.SkipWithError("not loaded");
    benchmark::DoNotOptimize(loaded);
  }
  std::filesystem::remove_all(directory);
}
BENCHMARK(LoadWellUsedState)->Unit(benchmark::kMillisecond);

// One new push at the limit: remembered, the oldest forgotten, filed in the
// ledger, one awarding pass. The copy of the state is made outside the timing.
void ApplyOnePushAtTheLimit(benchmark::State& run) {
  int64_t n = 0;
  for (auto _ : run) {
    run.PauseTiming();
    VessamireState state = sample();
    run.ResumeTiming();
    const std::string id = "codex:bench:" + std::to_string(n++) + "#codePushed";
    auto result = engine().apply({id, "codex:bench", now - 10, events::CodePushed{}}, state, nullptr, now);
    if (!result.isCounted()) run.SkipWithError("not counted");
    benchmark::DoNotOptimize(result);
    run.PauseTiming();
    { VessamireState gone = std::move(state); }
    run.ResumeTiming();
  }
}
BENCHMARK(ApplyOnePushAtTheLimit)->Unit(benchmark::kMicrosecond);

}  // namespace unlocksBenchmark
}  // namespace
}  // namespace vessamire
