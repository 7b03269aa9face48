// How fast the game layer's achievement work runs: one award pass (every
// standard achievement judged, with the progress of those not met), a burst
// of moments queued, inscriptions dated and worded, and the agents table
// built from many sessions under each sort (the project sort normalises and
// lower-cases every name once per build).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Achievements/AchievementCatalogue.h"
#include "Achievements/AchievementMoment.h"
#include "Achievements/AgentRoster.h"
#include "Achievements/PieceInscription.h"
#include "Foundation/Calendar.h"
#include "Stats/Stats.h"

namespace vessamire {
namespace {
namespace achievementsBenchmark {

// Times the game layer's achievement and roster code on fixed, made-up inputs. Each benchmark
// prepares its data before the loop, so the timed part holds just the call being measured, and
// hands the result to DoNotOptimize so the work can't be dropped. The award pass, the queue burst
// and the inscription draw on the same standard catalogue, while the roster run invents its own
// sessions and milestone counts. In the award pass the count of achievements held grows as the
// catalogue is walked, so its order matters to any condition that looks at that count.
void BM_AwardPass(benchmark::State& state) {
  Stats stats;
  stats.pushes = 42;
  stats.sessions = 300;
  stats.toolCalls = 9000;
  stats.activeDays = {20240301, 20240302, 20240304, 20240305};
  stats.bestStreak = 2;
  stats.longestStretch = 3000;
  for (auto _ : state) {
    int64_t held = 0;
    for (const Achievement& achievement : AchievementCatalogue::standard().achievements) {
      if (achievement.condition.holds(stats, held)) {
        ++held;
      } else {
        benchmark::DoNotOptimize(achievement.condition.progress(stats, held));
      }
    }
    benchmark::DoNotOptimize(held);
  }
  state.SetItemsProcessed(state.iterations() * 43);
}
BENCHMARK(BM_AwardPass);

void BM_EnqueueBurst(benchmark::State& state) {
  std::vector<AchievementMoment> burst;
  for (const Achievement& achievement : AchievementCatalogue::standard().achievements) {
    // The last field uses the size before the push, so moments 0, 3 and 6 get false and 1, 2, 4
    // and 5 get true.
    burst.push_back({achievement.id, achievement.title, achievement.detail, achievement.size, achievement.pieceIDs,
                     731325600, burst.size() % 3 != 0});
  }
  for (auto _ : state) {
    // A new queue each round makes enqueue start from empty; one kept across rounds would carry
    // over earlier moments.
    std::vector<AchievementMoment> queue;
    for (const AchievementMoment& moment : burst) AchievementMoment::enqueue(moment, queue);
    benchmark::DoNotOptimize(queue.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(burst.size()));
}
BENCHMARK(BM_EnqueueBurst);

void BM_Inscription(benchmark::State& state) {
  // The zone is unwrapped without a fallback, so the time zone data must know this name.
  const Calendar calendar(TimeZone::named("Europe/Berlin").value(), WeekendRule::saturdayAndSunday());
  const EarnedAchievement earned{"ship-it", 731325600, "Your first push", true};
  const Achievement* achievement = AchievementCatalogue::standard().achievement("ship-it");
  for (auto _ : state) benchmark::DoNotOptimize(PieceInscription::text(earned, achievement, calendar, "de_DE"));
}
BENCHMARK(BM_Inscription);

void BM_AgentRoster(benchmark::State& state) {
  const Time now = 750000000;
  constexpr AgentKind kinds[] = {AgentKind::claudeCode, AgentKind::codex, AgentKind::cursor, AgentKind::pi};
  constexpr SessionStatus statuses[] = {SessionStatus::working, SessionStatus::waitingForUser, SessionStatus::idle,
                                        SessionStatus::ended};
  std::vector<AgentSession> sessions;
  std::map<std::string, MilestoneCounts, std::less<>> earnings;
  for (int i = 0; i < state.range(0); ++i) {
    AgentSession session;
    session.id = "codex:" + std::to_string(i);
    // Kind and status share the index, so they move in step: session 1 is codex and
    // waitingForUser, and so is session 5.
    session.kind = kinds[i % 4];
    session.status = statuses[i % 4];
    // 37 is odd, so a number meets both endings: session 0 is in Projekt-0-ete and session 37 in
    // Projekt-0-Été. Pairs repeat after 74 sessions, so the run of 50 has no shared directory and
    // the run of 1000 has many.
    session.workingDirectory = "/home/me/src/Projekt-" + std::to_string(i % 37) + (i % 2 ? "-Été" : "-ete");
    // The product is taken first, then the remainder: session 136 gives 5032 % 5000 = 32, so it is
    // more recent than session 135 at 4995. Activity times are thus not already in order.
    session.lastActivityAt = now - (i * 37 % 5000);
    sessions.push_back(session);
    // Two sessions in three have no entry in the map, so the table is also built for sessions
    // without earnings.
    if (i % 3 == 0) earnings.emplace(session.id, MilestoneCounts(i % 5, 1, 0));
  }
  // The second argument is cast unchecked, so the values registered below must stay valid members
  // of Sort.
  const auto sort = static_cast<AgentRoster::Sort>(state.range(1));
  for (auto _ : state) {
    AgentRoster table(sessions, earnings, now, AgentRoster::Filter::all(), sort);
    benchmark::DoNotOptimize(table.rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AgentRoster)->ArgsProduct({{50, 1000}, {0, 1, 2}});

}  // namespace achievementsBenchmark
}  // namespace
}  // namespace vessamire
