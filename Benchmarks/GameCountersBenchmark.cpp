// How fast the game layer's bookkeeping keeps up with the agents: a synthetic
// year of activity (20 sessions a day, each a start, prompts, tool uses, a few
// milestones and an end) through the counters and the milestone ledger, per
// activity; and the streak walk over three years of active days, which runs
// whenever a new active day is added.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "Achievements/LocalDay.h"
#include "Achievements/MilestoneLedger.h"
#include "Foundation/Calendar.h"
#include "Sessions/AgentActivity.h"
#include "Stats/Stats.h"

namespace vessamire {
namespace {
namespace gameCountersBenchmark {

Calendar newYork() {
  auto zone = TimeZone::named("America/New_York");
  return Calendar::forLocale(zone ? *zone : TimeZone::utc(), "en_US");
}

// One year from 2024-01-01, in delivery order: each of 20 daily sessions
// starts on the hour from 08:00, submits 8 prompts with 3 tool uses each, and
// every fourth session pushes, every tenth opens a pull request and every
// fifth runs research.
std::vector<AgentActivity> syntheticYear() {
  std::vector<AgentActivity> activities;
  const Time first = *LocalDay(2024, 1, 1).noonUTC() - 4 * 3600.0;
  constexpr AgentKind kinds[] = {AgentKind::claudeCode, AgentKind::codex, AgentKind::cursor, AgentKind::pi};
  for (int day = 0; day < 365; ++day) {
    for (int session = 0; session < 20; ++session) {
      const AgentKind kind = kinds[session % 4];
      const std::string sessionID = std::string(agentKind::sessionIDPrefix(kind)) + "d" + std::to_string(day) + "s" +
                                    std::to_string(session);
      Time t = first + day * 86400.0 + session * 1800.0;
      int n = 0;
      const auto next = [&](AgentEvent event) {
        activities.push_back({sessionID + ":" + std::to_string(n++), sessionID, t, std::move(event)});
        t += 15;
      };
      next(events::SessionStarted{kind, "/work/project" + std::to_string(session % 7), std::nullopt});
      for (int prompt = 0; prompt < 8; ++prompt) {
        next(events::PromptSubmitted{"go on"});
        for (int tool = 0; tool < 3; ++tool) next(events::ToolUsed{"Bash", "make"});
      }
      const std::string last = sessionID + ":" + std::to_string(n - 1);
      if (session % 4 == 0) activities.push_back({last + "#codePushed", sessionID, t, events::CodePushed{}});
      if (session % 10 == 0) activities.push_back({last + "#pullRequestOpened", sessionID, t, events::PullRequestOpened{}});
      if (session % 5 == 0) activities.push_back({last + "#researchPerformed", sessionID, t, events::ResearchPerformed{}});
      next(events::TurnCompleted{});
      next(events::SessionEnded{});
    }
  }
  return activities;
}

void CountersAndLedgerOverAYear(benchmark::State& run) {
  const Calendar calendar = newYork();
  const std::vector<AgentActivity> year = syntheticYear();
  for (auto _ : run) {
    Stats stats;
    MilestoneLedger ledger;
    for (const AgentActivity& activity : year) {
      const bool counted = stats.apply(activity, calendar);
      const auto milestone = activity.milestone();
      if (counted && milestone) {
        const Stats::SessionInfo session = stats.session(activity.sessionID);
        ledger.record(*milestone, activity.timestamp, session.kind, session.project, activity.sessionID,
                      calendar.timeZone());
      }
    }
    benchmark::DoNotOptimize(stats);
    benchmark::DoNotOptimize(ledger);
  }
  run.SetItemsProcessed(run.iterations() * static_cast<int64_t>(year.size()));
  run.counters["activities"] = static_cast<double>(year.size());
}
BENCHMARK(CountersAndLedgerOverAYear)->Unit(benchmark::kMillisecond);

// Three years of weekdays worked, with a missed day now and then.
void StreaksOverThreeYears(benchmark::State& run) {
  const Calendar calendar = newYork();
  std::set<int64_t> days;
  LocalDay day(2022, 1, 3);
  for (int i = 0; i < 3 * 365; ++i, day = day.adding(1)) {
    const int weekday = day.weekday();
    if (weekday == 1 || weekday == 7 || i % 17 == 0) continue;
    days.insert(day.year * 10000 + day.month * 100 + day.day);
  }
  for (auto _ : run) benchmark::DoNotOptimize(Stats::streaks(days, std::nullopt, calendar));
  run.counters["activeDays"] = static_cast<double>(days.size());
}
BENCHMARK(StreaksOverThreeYears)->Unit(benchmark::kMicrosecond);

}  // namespace gameCountersBenchmark
}  // namespace
}  // namespace vessamire
