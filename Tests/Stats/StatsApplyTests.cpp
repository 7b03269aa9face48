#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Foundation/JsonCoding.h"
#include "Stats/Stats.h"
#include "StatsTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace statsApplyTests {

using namespace statstest;

const Calendar utc = Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday());

TEST(StatsApply, RepeatedActivitiesCountOnce) {
  Stats stats;
  const Time t = at("2024-03-05T10:00:00Z");
  EXPECT_TRUE(stats.apply(prompt("claude-code:a:1", "claude-code:a", t), utc));
  EXPECT_FALSE(stats.apply(prompt("claude-code:a:1", "claude-code:a", t), utc));
  EXPECT_EQ(stats.prompts, 1);

  // Another activity at the same instant is new; an earlier one is not and
  // changes nothing.
  EXPECT_TRUE(stats.apply(activity("claude-code:a:2", "claude-code:a", t, events::ToolUsed{"Bash", "ls"}), utc));
  EXPECT_EQ(stats.toolCalls, 1);
  const Stats before = stats;
  EXPECT_FALSE(stats.apply(prompt("claude-code:a:0", "claude-code:a", t - 1), utc));
  EXPECT_EQ(stats, before);
  EXPECT_EQ(stats.tracks.at("claude-code:a").idsAtThrough, (std::set<std::string>{"claude-code:a:1", "claude-code:a:2"}));
}

TEST(StatsApply, SubAgentUpdatesAreIgnored) {
  Stats stats;
  EXPECT_FALSE(stats.apply(activity("codex:s:1", "codex:s", 100, events::SubAgentUpdated{}), utc));
  EXPECT_TRUE(stats.tracks.empty());
  EXPECT_EQ(stats, Stats{});
}

TEST(StatsApply, MilestonesCountWheneverHandedOver) {
  Stats stats;
  const Time t = at("2024-03-05T10:00:00Z");
  EXPECT_TRUE(stats.apply(activity("codex:s:1#codePushed", "codex:s", t, events::CodePushed{}), utc));
  EXPECT_TRUE(stats.apply(activity("codex:s:1#codePushed", "codex:s", t, events::CodePushed{}), utc));
  EXPECT_EQ(stats.pushes, 2);
  EXPECT_TRUE(stats.apply(activity("codex:s:2#pullRequestOpened", "codex:s", t - 50, events::PullRequestOpened{}), utc));
  EXPECT_EQ(stats.pullRequests, 1);
}

TEST(StatsApply, ResearchBurstsCountAsOneRun) {
  Stats stats;
  const Time t = at("2024-03-05T10:00:00Z");
  int n = 0;
  const auto research = [&](const char* session, Time when) {
    const std::string id = std::string(session) + ":" + std::to_string(++n) + "#researchPerformed";
    return stats.apply(activity(id, session, when, events::ResearchPerformed{}), utc);
  };
  EXPECT_TRUE(research("codex:a", t));
  EXPECT_TRUE(research("codex:a", t + 500));
  EXPECT_TRUE(research("codex:a", t + 1000));
  EXPECT_EQ(stats.researchRuns, 1);
  EXPECT_TRUE(research("codex:a", t + 1601));
  EXPECT_EQ(stats.researchRuns, 2);
  EXPECT_TRUE(research("codex:b", t + 1601));
  EXPECT_EQ(stats.researchRuns, 3);
  // Out of order: not new, still compared with the latest research time.
  EXPECT_TRUE(research("codex:a", t + 900));
  EXPECT_EQ(stats.researchRuns, 4);
  EXPECT_EQ(stats.tracks.at("codex:a").lastResearch, t + 1601);
}

TEST(StatsApply, SessionStartsCountOnceAndNameTheProject) {
  Stats stats;
  const Time t = at("2024-03-05T10:00:00Z");
  EXPECT_TRUE(stats.apply(started("codex:s:1", "codex:s", t, "/home/me/shop", AgentKind::codex), utc));
  EXPECT_TRUE(stats.apply(started("codex:s:2", "codex:s", t + 1, "/home/me/shop/"), utc));
  EXPECT_EQ(stats.sessions, 1);
  EXPECT_EQ(stats.projects, (std::set<std::string>{"shop"}));
  EXPECT_EQ(stats.agentKinds, (std::set<AgentKind>{AgentKind::codex, AgentKind::claudeCode}));
  EXPECT_EQ(stats.session("codex:s"), (Stats::SessionInfo{AgentKind::claudeCode, "shop"}));

  EXPECT_TRUE(stats.apply(started("pi:r:1", "pi:r", t, "/", AgentKind::pi), utc));
  EXPECT_TRUE(stats.apply(started("warp:w:1", "warp:w", t, std::nullopt, AgentKind::warp), utc));
  EXPECT_EQ(stats.sessions, 3);
  EXPECT_EQ(stats.projects, (std::set<std::string>{"shop"}));
  EXPECT_EQ(stats.session("pi:r"), (Stats::SessionInfo{AgentKind::pi, std::nullopt}));
  EXPECT_EQ(stats.session("unknown"), Stats::SessionInfo{});
  // The start event is no work.
  EXPECT_FALSE(stats.tracks.at("pi:r").isWorking);
}

TEST(StatsApply, StretchesOfContinuousWork) {
  Stats stats;
  EXPECT_TRUE(stats.apply(prompt("s:1", "s", at("2024-03-05T10:00:00Z")), utc));
  EXPECT_TRUE(stats.apply(prompt("s:2", "s", at("2024-03-05T10:20:00Z")), utc));
  EXPECT_TRUE(stats.apply(prompt("s:3", "s", at("2024-03-05T10:45:00Z")), utc));
  EXPECT_EQ(stats.longestStretch, 2700);
  EXPECT_TRUE(stats.apply(prompt("s:4", "s", at("2024-03-05T11:20:00Z")), utc));
  EXPECT_TRUE(stats.apply(prompt("s:5", "s", at("2024-03-05T11:30:00Z")), utc));
  EXPECT_EQ(stats.longestStretch, 2700);
  EXPECT_EQ(stats.tracks.at("s").stretchStart, at("2024-03-05T11:20:00Z"));
}

TEST(StatsApply, PeakOfSessionsWorkingAtOnce) {
  {
    Stats stats;
    EXPECT_TRUE(stats.apply(prompt("a:1", "a", at("2024-03-05T10:00:00Z")), utc));
    EXPECT_TRUE(stats.apply(activity("a:2", "a", at("2024-03-05T10:02:00Z"), events::TurnCompleted{}), utc));
    EXPECT_TRUE(stats.apply(prompt("b:1", "b", at("2024-03-05T10:05:00Z")), utc));
    EXPECT_EQ(stats.peakWorkingSessions, 1);
  }
  {
    Stats stats;
    EXPECT_TRUE(stats.apply(prompt("a:1", "a", at("2024-03-05T10:00:00Z")), utc));
    EXPECT_TRUE(stats.apply(prompt("b:1", "b", at("2024-03-05T10:05:00Z")), utc));
    EXPECT_EQ(stats.peakWorkingSessions, 2);
  }
  {
    Stats stats;
    EXPECT_TRUE(stats.apply(prompt("a:1", "a", at("2024-03-05T10:00:00Z")), utc));
    EXPECT_TRUE(stats.apply(prompt("b:1", "b", at("2024-03-05T10:11:00Z")), utc));
    EXPECT_EQ(stats.peakWorkingSessions, 1);
  }
}

TEST(StatsApply, TimeOfDayFlags) {
  struct Case {
    const char* instant;
    bool late;
    bool early;
  };
  for (const Case& c : {Case{"2024-03-05T04:59:00Z", true, false}, Case{"2024-03-05T05:00:00Z", false, true},
                        Case{"2024-03-05T06:59:00Z", false, true}, Case{"2024-03-05T07:00:00Z", false, false}}) {
    Stats stats;
    EXPECT_TRUE(stats.apply(prompt("s:1", "s", at(c.instant)), utc));
    EXPECT_EQ(stats.workedLateAtNight, c.late) << c.instant;
    EXPECT_EQ(stats.workedEarlyMorning, c.early) << c.instant;
    EXPECT_FALSE(stats.workedOnWeekend) << c.instant;  // a Tuesday
  }
}

TEST(StatsApply, MilestonesAreWorkButNoActiveDay) {
  Stats stats;
  EXPECT_TRUE(stats.apply(activity("s:1#codePushed", "s", at("2024-03-05T03:00:00Z"), events::CodePushed{}), utc));
  EXPECT_FALSE(stats.workedLateAtNight);
  EXPECT_TRUE(stats.activeDays.empty());
  EXPECT_TRUE(stats.tracks.at("s").isWorking);
  // The push started the stretch that the prompt continues.
  EXPECT_TRUE(stats.apply(prompt("s:2", "s", at("2024-03-05T03:20:00Z")), utc));
  EXPECT_EQ(stats.longestStretch, 1200);
  EXPECT_EQ(stats.activeDays, (std::set<int64_t>{20240305}));
  EXPECT_EQ(stats.pushes, 1);
}

TEST(StatsApply, ProjectsOfADay) {
  Stats stats;
  const Time day = at("2024-03-05T10:00:00Z");
  int n = 0;
  for (const char* project : {"a", "b", "c"}) {
    const std::string session = std::string("codex:") + project;
    EXPECT_TRUE(stats.apply(started(session + ":0", session, day, std::string("/w/") + project), utc));
    ++n;
    EXPECT_TRUE(stats.apply(prompt(session + ":" + std::to_string(n), session, day + n), utc));
  }
  EXPECT_EQ(stats.mostProjectsInADay, 3);
  EXPECT_EQ(stats.day, 20240305);
  EXPECT_TRUE(stats.apply(prompt("codex:a:10", "codex:a", day + 86400), utc));
  EXPECT_EQ(stats.day, 20240306);
  EXPECT_EQ(stats.dayProjects, (std::set<std::string>{"a"}));
  // A late prompt of the earlier day adds nothing to it.
  EXPECT_TRUE(stats.apply(prompt("codex:b:11", "codex:b", day + 100), utc));
  EXPECT_EQ(stats.dayProjects, (std::set<std::string>{"a"}));
  EXPECT_EQ(stats.mostProjectsInADay, 3);
}

TEST(StatsApply, QuietSessionsAreForgotten) {
  Stats stats;
  const Time t = at("2024-03-05T10:00:00Z");
  EXPECT_TRUE(stats.apply(started("codex:a:0", "codex:a", t, "/w/a"), utc));
  EXPECT_TRUE(stats.apply(prompt("codex:b:1", "codex:b", t + 86400), utc));
  EXPECT_TRUE(stats.tracks.contains("codex:a"));  // exactly a day: kept
  EXPECT_TRUE(stats.apply(prompt("codex:b:2", "codex:b", t + 86401), utc));
  EXPECT_FALSE(stats.tracks.contains("codex:a"));
  EXPECT_EQ(stats.session("codex:a"), Stats::SessionInfo{});
  EXPECT_TRUE(stats.apply(started("codex:a:0", "codex:a", t + 90000, "/w/a"), utc));
  EXPECT_EQ(stats.sessions, 2);
}

// Counters read from a file may hold any 64-bit value: one more stays at the top.
TEST(StatsApply, CountersSaturate) {
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  Stats stats;
  stats.pushes = stats.pullRequests = stats.researchRuns = stats.sessions = stats.prompts = stats.toolCalls = top;
  const Time t = at("2024-03-05T10:00:00Z");
  EXPECT_TRUE(stats.apply(started("s:0", "s", t, "/w/a"), utc));
  EXPECT_TRUE(stats.apply(prompt("s:1", "s", t + 1), utc));
  EXPECT_TRUE(stats.apply(activity("s:2", "s", t + 2, events::ToolUsed{"Bash", "ls"}), utc));
  EXPECT_TRUE(stats.apply(activity("s:3#codePushed", "s", t + 3, events::CodePushed{}), utc));
  EXPECT_TRUE(stats.apply(activity("s:3#pullRequestOpened", "s", t + 3, events::PullRequestOpened{}), utc));
  EXPECT_TRUE(stats.apply(activity("s:3#researchPerformed", "s", t + 3, events::ResearchPerformed{}), utc));
  for (int64_t counter : {stats.pushes, stats.pullRequests, stats.researchRuns, stats.sessions, stats.prompts,
                          stats.toolCalls}) {
    EXPECT_EQ(counter, top);
  }
}

// JSON holds no NaN or infinity: an activity without a finite time would leave
// a track the game state file could not read back.
TEST(StatsApply, ActivitiesWithoutAFiniteTimeAreIgnored) {
  Stats stats;
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(stats.apply(prompt("s:1", "s", bad), utc));
    EXPECT_FALSE(stats.apply(activity("s:2#codePushed", "s", bad, events::CodePushed{}), utc));
  }
  EXPECT_EQ(stats, Stats{});
}

// An instant beyond the calendar's years is counted but has no day.
TEST(StatsApply, WorkWithoutALocalDateAddsNoDay) {
  Stats stats;
  EXPECT_TRUE(stats.apply(prompt("s:1", "s", 1e15), utc));
  EXPECT_EQ(stats.prompts, 1);
  EXPECT_TRUE(stats.activeDays.empty());
  EXPECT_FALSE(stats.day.has_value());
  EXPECT_EQ(Stats::dayNumber(1e15, utc), 0);
}

TEST(StatsApply, DaysHoursAndWeekendsAreLocal) {
  // A zone eight hours behind UTC: 03:00 UTC on Saturday is 19:00 on Friday.
  const Calendar behind(*TimeZone::fixed(-8 * 3600), WeekendRule::saturdayAndSunday());
  Stats stats;
  EXPECT_TRUE(stats.apply(prompt("s:1", "s", at("2024-03-09T03:00:00Z")), behind));
  EXPECT_EQ(stats.activeDays, (std::set<int64_t>{20240308}));
  EXPECT_FALSE(stats.workedOnWeekend);
  EXPECT_FALSE(stats.workedLateAtNight);
  EXPECT_TRUE(stats.apply(prompt("s:2", "s", at("2024-03-09T12:00:00Z")), behind));  // 04:00 Saturday
  EXPECT_TRUE(stats.workedOnWeekend);
  EXPECT_TRUE(stats.workedLateAtNight);

  // Friday is a weekend day in Israel, Sunday is not.
  const Calendar jerusalem = calendar("Asia/Jerusalem", "he_IL");
  Stats israel;
  EXPECT_TRUE(israel.apply(prompt("s:1", "s", at("2024-03-10T10:00:00Z")), jerusalem));
  EXPECT_FALSE(israel.workedOnWeekend);
  EXPECT_TRUE(israel.apply(prompt("s:2", "s", at("2024-03-15T10:00:00Z")), jerusalem));
  EXPECT_TRUE(israel.workedOnWeekend);
}

TEST(StatsApply, DayNumbersAreLocalDates) {
  const Calendar newYork = calendar("America/New_York");
  struct Case {
    const char* instant;
    int64_t number;
  };
  for (const Case& c : {
           Case{"2025-01-01T04:30:00Z", 20241231},  // 23:30 on 31 December in New York
           Case{"2025-01-01T05:00:00Z", 20250101},
           Case{"2024-03-10T04:59:00Z", 20240309},
           Case{"2024-03-10T05:00:00Z", 20240310},
           Case{"2024-03-11T03:59:00Z", 20240310},  // daylight time from 10 March
           Case{"2024-03-11T04:00:00Z", 20240311},
           Case{"2024-11-03T03:59:00Z", 20241102},
           Case{"2024-11-03T04:00:00Z", 20241103},
           Case{"2024-11-04T04:59:00Z", 20241103},  // standard time again from 3 November
           Case{"2024-11-04T05:00:00Z", 20241104},
       }) {
    EXPECT_EQ(Stats::dayNumber(at(c.instant), newYork), c.number) << c.instant;
  }
  EXPECT_EQ(Stats::dayNumber(at("2024-03-05T12:00:00Z"), utc), 20240305);
  EXPECT_EQ(Stats::dayNumber(std::numeric_limits<double>::quiet_NaN(), utc), 0);
}

// The counters keep what they derive from their tracks in step as they go;
// counters read back from their JSON before every activity derive it afresh.
// Both must count alike through starts, work, waits, ends, milestones,
// repeats, late activities and quiet days that forget sessions.
TEST(StatsApply, CountsAlikeWhetherOrNotReadBackBetweenActivities) {
  std::mt19937 random(7);
  Stats kept;
  Stats reread;
  Time clock = at("2024-03-05T08:00:00Z");
  for (int step = 0; step < 4000; ++step) {
    const auto roll = random() % 100;
    if (roll < 2) clock += 1.5 * 86400;                                  // a quiet day and a half
    else if (roll < 6) clock -= static_cast<double>(random() % 7200);   // a late activity
    else clock += static_cast<double>(random() % 400);
    const std::string session = "claude-code:s" + std::to_string(random() % 40);
    const std::string id = session + ":" + std::to_string(random() % 3 == 0 ? step / 2 : step);
    AgentEvent event;
    switch (random() % 10) {
      case 0: event = events::SessionStarted{AgentKind::claudeCode, "/w/p" + std::to_string(random() % 5), std::nullopt}; break;
      case 1: event = events::PromptSubmitted{"go"}; break;
      case 2: case 3: case 4: event = events::ToolUsed{"Bash", "ls"}; break;
      case 5: event = events::TurnCompleted{}; break;
      case 6: event = events::WaitingForUser{"Question", std::nullopt}; break;
      case 7: event = events::QuestionAnswered{}; break;
      case 8: event = random() % 2 ? AgentEvent(events::CodePushed{}) : AgentEvent(events::ResearchPerformed{}); break;
      default: event = events::SessionEnded{}; break;
    }
    const AgentActivity next = activity(id, session, clock, event);
    reread = *json::decode<Stats>(json::encode(reread));
    ASSERT_EQ(kept.apply(next, utc), reread.apply(next, utc)) << "step " << step;
    ASSERT_EQ(kept, reread) << "step " << step;
  }
  EXPECT_GT(kept.peakWorkingSessions, 2);
  EXPECT_LT(kept.tracks.size(), 40u);  // some were forgotten
}

// The counters keep the projects a day's work last noted, so that the
// sessions working at once need no look among the day's projects: over
// interleaved sessions of many projects, across days and with late
// activities of earlier days, they count what a look each time counts.
TEST(StatsApply, NotingADaysProjectsCountsWhatALookEachTimeCounts) {
  std::mt19937 random(20261213);
  Stats noted;
  Stats looked;
  const Time start = at("2024-03-04T22:00:00Z");
  for (int session = 0; session < 12; ++session) {
    const std::string id = "codex:s" + std::to_string(session);
    const auto begin = started(id + ":0", id, start + session, "/w/p" + std::to_string(session % 7));
    ASSERT_EQ(noted.apply(begin, utc), looked.apply(begin, utc));
  }
  for (int step = 1; step < 3000; ++step) {
    const std::string id = "codex:s" + std::to_string(random() % 12);
    // Mostly forward in time over three days, now and then an hour back.
    const Time instant = start + step * 60.0 - (random() % 20 == 0 ? 3600.0 : 0.0);
    if (random() % 40 == 0) {
      // The session starts again in another project: that one counts for the day too.
      const auto again = started(id + ":again" + std::to_string(step), id, instant,
                                 "/w/q" + std::to_string(random() % 7));
      looked.notedProjects = {};
      ASSERT_EQ(noted.apply(again, utc), looked.apply(again, utc)) << step;
    }
    const auto work = prompt(id + ":" + std::to_string(step), id, instant);
    looked.notedProjects = {};
    ASSERT_EQ(noted.apply(work, utc), looked.apply(work, utc)) << step;
    ASSERT_EQ(noted.dayProjects, looked.dayProjects) << step;
    ASSERT_EQ(noted.mostProjectsInADay, looked.mostProjectsInADay) << step;
  }
  EXPECT_EQ(noted, looked);
  EXPECT_GE(noted.mostProjectsInADay, 5);
}

}  // namespace statsApplyTests
}  // namespace
}  // namespace vessamire
