/*
 * Pins the JSON form of Stats: exact bytes when written, and which inputs are accepted when read.
 * The empty value's text serves both as expected output and as the valid base that later cases
 * damage one key at a time. The round trip builds its value through apply, so the expected text
 * also depends on how activities are counted.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "Stats/Stats.h"
#include "StatsTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace statsJsonTests {

using namespace statstest;

// Keys stand in alphabetical order, and day is absent because an empty value has none.
constexpr const char* emptyStatsJson =
    R"({"activeDays":[],"agentKinds":[],"bestStreak":0,"dayProjects":[],"longestStretch":0,)"
    R"("mostProjectsInADay":0,"peakWorkingSessions":0,"projects":[],"prompts":0,"pullRequests":0,)"
    R"("pushes":0,"researchRuns":0,"sessions":0,"toolCalls":0,"tracks":{},"workedEarlyMorning":false,)"
    R"("workedLateAtNight":false,"workedOnWeekend":false})";

TEST(StatsJson, EmptyValueBytes) {
  EXPECT_EQ(json::write(json::encode(Stats{})), emptyStatsJson);
  const auto read = json::decode<Stats>(*json::parse(emptyStatsJson));
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(*read, Stats{});
}

// Sets are written sorted, so equal values give equal bytes whatever order
// they were built or read in.
TEST(StatsJson, RoundTripsWithSortedSets) {
  const Calendar utc(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  Stats stats;
  const Time t = at("2024-03-05T10:00:00Z");
  // Starting pi before codex, and zeta before alpha, makes the sorted output differ from the order
  // of insertion.
  EXPECT_TRUE(stats.apply(started("pi:z:0", "pi:z", t, "/w/zeta", AgentKind::pi), utc));
  EXPECT_TRUE(stats.apply(started("codex:a:0", "codex:a", t, "/w/alpha", AgentKind::codex), utc));
  // A quarter second is exact in binary, so the time is written as 731325610.25 with no rounding
  // digits.
  EXPECT_TRUE(stats.apply(prompt("pi:z:1", "pi:z", t + 10.25), utc));
  EXPECT_TRUE(stats.apply(prompt("codex:a:1", "codex:a", t + 20), utc));
  // Same instant as the prompt before it but another id, so it counts as new.
  EXPECT_TRUE(stats.apply(activity("codex:a:2", "codex:a", t + 20, events::ToolUsed{"Bash", "ls"}), utc));
  // Moving the track on to t + 30 drops the ids kept for t + 20, leaving just this one in
  // idsAtThrough. It also extends the stretch begun at t + 20, giving a longestStretch of 10.
  EXPECT_TRUE(stats.apply(activity("codex:a:3#researchPerformed", "codex:a", t + 30, events::ResearchPerformed{}), utc));
  // Two days before what this track has already reached, so it is refused and prompts stays at 2.
  EXPECT_FALSE(stats.apply(prompt("pi:z:2", "pi:z", t - 86400 * 2), utc));
  const std::string text = json::write(json::encode(stats));
  EXPECT_EQ(text,
            R"({"activeDays":[20240305],"agentKinds":["codex","pi"],"bestStreak":1,"day":20240305,)"
            R"("dayProjects":["alpha","zeta"],"longestStretch":10,"mostProjectsInADay":2,"peakWorkingSessions":2,)"
            R"("projects":["alpha","zeta"],"prompts":2,"pullRequests":0,"pushes":0,"researchRuns":1,"sessions":2,)"
            R"("toolCalls":1,"tracks":{"codex:a":{"idsAtThrough":["codex:a:3#researchPerformed"],"isWorking":true,)"
            R"("kind":"codex","lastResearch":731325630,"lastWork":731325630,"project":"alpha","stretchStart":731325620,)"
            R"("through":731325630},"pi:z":{"idsAtThrough":["pi:z:1"],"isWorking":true,"kind":"pi",)"
            R"("lastWork":731325610.25,"project":"zeta","stretchStart":731325610.25,"through":731325610.25}},)"
            R"("workedEarlyMorning":false,"workedLateAtNight":false,"workedOnWeekend":false})");
  const auto read = json::decode<Stats>(*json::parse(text));
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(*read, stats);

  // Arrays in another order, with repeats, read as the same sets.
  Json shuffled = *json::parse(text);
  // The repeated pi must collapse into one entry. Comparing the rewritten text with the original
  // below shows that both order and repeats are gone.
  shuffled["agentKinds"] = Json::array({"pi", "codex", "pi"});
  shuffled["projects"] = Json::array({"zeta", "alpha"});
  const auto reread = json::decode<Stats>(shuffled);
  ASSERT_TRUE(reread.hasValue());
  EXPECT_EQ(json::write(json::encode(*reread)), text);
}

// The loop removes each key present in the empty text, which leaves out day.
TEST(StatsJson, EveryKeyButDayIsRequired) {
  const Json empty = *json::parse(emptyStatsJson);
  for (const auto& [key, value] : empty.items()) {
    Json missing = empty;
    missing.erase(key);
    EXPECT_FALSE(json::decode<Stats>(missing).hasValue()) << key;
  }
  struct Case {
    const char* key;
    Json value;
  };
  // Wrong values must fail the whole decode rather than be converted: unknown enum names, a
  // fraction or boolean for a counter, a number for a flag, a string for a day, and an array for
  // the tracks. The track cases omit isWorking, through and idsAtThrough in turn, then give an
  // unknown kind.
  for (const Case& c : {
           Case{"agentKinds", Json::array({"claudeCode", "vim"})},
           Case{"pushes", 1.5},
           Case{"pushes", true},
           Case{"workedOnWeekend", 1},
           Case{"activeDays", Json::array({"20240305"})},
           Case{"tracks", Json::array()},
           Case{"tracks", Json::object({{"s", Json::object({{"through", 1}, {"idsAtThrough", Json::array()}})}})},
           Case{"tracks", Json::object({{"s", Json::object({{"isWorking", false}, {"idsAtThrough", Json::array()}})}})},
           Case{"tracks", Json::object({{"s", Json::object({{"through", 1}, {"isWorking", false}})}})},
           Case{"tracks", Json::object({{"s", Json::object({{"through", 1}, {"isWorking", false},
                                                            {"idsAtThrough", Json::array()}, {"kind", "vim"}})}})},
       }) {
    // A fresh copy for each case keeps its one bad value the sole reason for failure.
    Json bad = empty;
    bad[c.key] = c.value;
    EXPECT_FALSE(json::decode<Stats>(bad).hasValue()) << c.key << " " << c.value.dump();
  }
  // The three keys given here are all a track needs; kind, project and the work times may be
  // missing. An explicit null for day reads the same as leaving it out.
  Json minimalTrack = empty;
  minimalTrack["tracks"] = Json::object({{"s", Json::object({{"through", 1}, {"isWorking", false}, {"idsAtThrough", Json::array()}})}});
  minimalTrack["day"] = nullptr;
  const auto read = json::decode<Stats>(minimalTrack);
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(read->tracks.at("s").through, 1);
  EXPECT_FALSE(read->day.has_value());
}

}  // namespace statsJsonTests
}  // namespace
}  // namespace vessamire
