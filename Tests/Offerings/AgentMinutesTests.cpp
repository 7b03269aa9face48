/*
 * Checks how AgentMinutes turns the activities of agent sessions into counted minutes. apply and
 * advance both move the meter's clock and return the minutes added since the last call, so the
 * tests check each returned amount, and the order of calls matters. Small helpers build the
 * activities at offsets from one fixed instant. The tests cover the ten-minute work window, the
 * limit of four sessions, late or invalid times, the tally of kinds, forgotten tracks and the JSON
 * form. The last test drives two meters through the same random activities and expects them to
 * agree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "Foundation/JsonCoding.h"
#include "Offerings/AgentMinutes.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentMinutesTests {

// Some instant, in seconds since 2001.
constexpr Time ten = 800000123;
// Times are in seconds but the meter returns minutes: advancing by 20 * minute moves the clock
// 1200 s.
constexpr Time minute = 60;

// The id comes from session and time only, so two activities of one session at the same instant
// share an id.
AgentActivity activity(const std::string& session, Time at, AgentEvent event) {
  return AgentActivity{session + ":" + std::to_string(at), session, at, std::move(event)};
}
AgentActivity work(const std::string& session, Time at) { return activity(session, at, events::ToolUsed{"Bash", "ls"}); }
// A start gives the session its kind but does not count as work; no minutes run until a prompt or
// a tool use.
AgentActivity started(const std::string& session, Time at, AgentKind kind) {
  return activity(session, at, events::SessionStarted{kind, std::nullopt, std::nullopt});
}

TEST(AgentMinutes, FirstAdvanceOnlySetsThrough) {
  AgentMinutes meter;
  EXPECT_EQ(meter, AgentMinutes(std::nullopt));
  // With no earlier time to count from, the first call can only set the starting point.
  EXPECT_EQ(meter.advance(ten), 0);
  EXPECT_EQ(meter.through(), ten);
  EXPECT_EQ(meter, AgentMinutes(ten));
}

// Only 10 of the 20 minutes count, as the window closes ten minutes after the prompt, yet
// through() moves the full 20. The idle rest is settled and cannot be counted later.
TEST(AgentMinutes, WorkCountsForTenMinutesAfterTheLastWork) {
  AgentMinutes meter;
  EXPECT_EQ(meter.apply(activity("codex:a", ten, events::PromptSubmitted{"go"})), 0);
  EXPECT_EQ(meter.advance(ten + 20 * minute), 10);
  EXPECT_EQ(meter.through(), ten + 20 * minute);
}

// The second work moves the window's end from minute 10 to minute 15. Its apply returns the first
// 5 minutes and the advance the other 10, so 15 in all.
TEST(AgentMinutes, LaterWorkExtendsTheWindow) {
  AgentMinutes meter;
  EXPECT_EQ(meter.apply(work("codex:a", ten)), 0);
  EXPECT_EQ(meter.apply(work("codex:a", ten + 5 * minute)), 5);
  EXPECT_EQ(meter.advance(ten + 20 * minute), 10);
}

// Six sessions work, but the minutes count for four: 4 x 10 = 40. working() is not capped and
// still says 6.
TEST(AgentMinutes, AtMostFourSessionsCount) {
  AgentMinutes meter(ten);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(meter.apply(work("codex:s" + std::to_string(i), ten)), 0);
  EXPECT_EQ(meter.working(ten), 6);
  EXPECT_EQ(meter.advance(ten + 10 * minute), 40);
}

TEST(AgentMinutes, WeightChangesWhereASessionStops) {
  // One session works from 10:00, another from 10:04; both stop after their
  // window: 4 minutes of one, 6 of two, 4 of one.
  AgentMinutes meter(ten);
  EXPECT_EQ(meter.apply(work("codex:a", ten)), 0);
  EXPECT_EQ(meter.apply(work("codex:b", ten + 4 * minute)), 4);
  // The 4 minutes of the first session alone came back from the apply above. Left are 6 minutes of
  // two sessions (12) and, after the first one's window closes, 4 of the second.
  EXPECT_EQ(meter.advance(ten + 30 * minute), 12 + 4);
}

TEST(AgentMinutes, StoppingEventsEndCountingButNotTheMinutesBefore) {
  for (const AgentEvent& stop : {AgentEvent(events::TurnCompleted{}), AgentEvent(events::WaitingForUser{}),
                                 AgentEvent(events::SessionEnded{})}) {
    SCOPED_TRACE(std::string(eventName(stop)));
    AgentMinutes meter;
    EXPECT_EQ(meter.apply(work("pi:a", ten)), 0);
    // The time up to the event is counted before the event takes effect; the other way round these
    // 3 minutes would be lost.
    EXPECT_EQ(meter.apply(activity("pi:a", ten + 3 * minute, stop)), 3);
    EXPECT_EQ(meter.working(ten + 3 * minute), 0);
    EXPECT_EQ(meter.advance(ten + 20 * minute), 0);
  }
}

// The clock never runs backwards. If advance(ten) moved it back, the minute already counted would
// be counted again by the next call.
TEST(AgentMinutes, AdvancingToTheSameOrAnEarlierTimeCountsNothing) {
  AgentMinutes meter;
  EXPECT_EQ(meter.apply(work("codex:a", ten)), 0);
  EXPECT_EQ(meter.advance(ten + minute), 1);
  const AgentMinutes before = meter;
  EXPECT_EQ(meter.advance(ten + minute), 0);
  EXPECT_EQ(meter.advance(ten), 0);
  EXPECT_EQ(meter, before);
}

// NaN fails every ordered comparison, and an infinite time would leave no later time to count to,
// so neither may reach the clock. The activity at infinity leaves no track either: the meter still
// equals a new one.
TEST(AgentMinutes, TimesThatAreNotFiniteAreIgnored) {
  AgentMinutes meter;
  EXPECT_EQ(meter.advance(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(meter.apply(work("codex:a", std::numeric_limits<double>::infinity())), 0);
  EXPECT_EQ(meter, AgentMinutes());
  EXPECT_EQ(meter.apply(work("codex:a", ten)), 0);
  EXPECT_EQ(meter.advance(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(meter.advance(ten + minute), 1);
}

// The update comes five minutes later but returns 0 and leaves through() where it was. Those
// minutes are not lost: the next call that moves the clock counts them.
TEST(AgentMinutes, SubAgentUpdatesLeaveTheMeterAlone) {
  AgentMinutes meter;
  EXPECT_EQ(meter.apply(work("codex:a", ten)), 0);
  const AgentMinutes before = meter;
  EXPECT_EQ(meter.apply(activity("codex:a", ten + 5 * minute, events::SubAgentUpdated{})), 0);
  EXPECT_EQ(meter, before);
}

// An end that is older than the session's latest activity must not stop work that came after it.
// Here the completed turn lies a minute before the work, so the session still counts as working.
TEST(AgentMinutes, OlderActivitiesDoNotChangeTheWorkingState) {
  AgentMinutes meter;
  EXPECT_EQ(meter.apply(work("codex:a", ten)), 0);
  EXPECT_EQ(meter.apply(activity("codex:a", ten - minute, events::TurnCompleted{})), 0);
  EXPECT_EQ(meter.working(ten + minute), 1);
  // Still counted as starting, though older.
  EXPECT_EQ(meter.apply(started("codex:a", ten - 2 * minute, AgentKind::codex)), 0);
  EXPECT_EQ(meter.sessionsByKind(), (std::map<AgentKind, int64_t>{{AgentKind::codex, 1}}));
}

// The first start decides the kind; the second one, naming another kind, changes neither the kind
// nor the count.
TEST(AgentMinutes, ASessionStartingTwiceCountsOnce) {
  AgentMinutes meter;
  EXPECT_EQ(meter.apply(started("codex:a", ten, AgentKind::codex)), 0);
  EXPECT_EQ(meter.apply(started("codex:a", ten + 1, AgentKind::cursor)), 0);
  EXPECT_EQ(meter.sessionsByKind(), (std::map<AgentKind, int64_t>{{AgentKind::codex, 1}}));
}

// The highest count wins, and a tie goes to the raw value that sorts first as text, whatever the
// order of the starts: codex comes first in its row, yet "claudeCode" sorts before "codex".
TEST(AgentMinutes, FavouriteKindTiesGoToTheFirstRawValue) {
  struct Case {
    std::vector<std::pair<AgentKind, int>> starts;
    std::optional<AgentKind> favourite;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{{AgentKind::codex, 2}, {AgentKind::claudeCode, 2}}, AgentKind::claudeCode},
      // Declared later than openCode, but "cursor" sorts first.
      {{{AgentKind::openCode, 1}, {AgentKind::cursor, 1}}, AgentKind::cursor},
      {{{AgentKind::warp, 1}, {AgentKind::pi, 1}, {AgentKind::grokBot, 1}}, AgentKind::grokBot},
      {{{AgentKind::claudeCode, 1}, {AgentKind::warp, 3}}, AgentKind::warp},
  };
  for (const Case& c : cases) {
    AgentMinutes meter;
    int serial = 0;
    for (const auto& [kind, count] : c.starts) {
      // Every start needs a session of its own, because a repeated start of one session counts
      // once.
      for (int i = 0; i < count; ++i) (void)meter.apply(started("s:" + std::to_string(serial++), ten, kind));
    }
    EXPECT_EQ(meter.favouriteKind(), c.favourite) << serial;
  }
}

// The limit is inclusive: at exactly 86400 s the track is gone, at 86399 s it is still there. The
// tally of kinds outlives the track, so a forgotten session that starts again raises it to 2.
TEST(AgentMinutes, TracksAreForgottenADayAfterTheirNewestEvent) {
  for (const auto& [later, kept] : {std::pair{86400.0, false}, std::pair{86399.0, true}}) {
    AgentMinutes meter;
    EXPECT_EQ(meter.apply(started("codex:a", ten, AgentKind::codex)), 0);
    EXPECT_EQ(meter.advance(ten + later), 0);
    // A forgotten session is new again: its next start counts once more.
    EXPECT_EQ(meter.apply(started("codex:a", ten + later, AgentKind::codex)), 0);
    EXPECT_EQ(meter.sessionsByKind().at(AgentKind::codex), kept ? 1 : 2) << later;
  }
}

TEST(AgentMinutes, JsonWritesKindsAsAFlatArray) {
  AgentMinutes meter;
  (void)meter.apply(started("codex:a", ten, AgentKind::codex));
  (void)meter.apply(started("claude-code:b", ten, AgentKind::claudeCode));
  (void)meter.apply(started("claude-code:c", ten, AgentKind::claudeCode));
  (void)meter.apply(work("claude-code:c", ten + 1));
  (void)meter.apply(activity("x:d", ten + 2, events::TurnCompleted{}));
  // The kinds alternate with their counts, sorted by raw value. A field without a value is left
  // out and not written as null: "x:d" never started, so it has no kind, and only the session that
  // worked has lastWork. "through" is the time of the last activity, ten + 2.
  EXPECT_EQ(json::write(json::encode(meter)),
            R"({"sessionsByKind":["claudeCode",2,"codex",1],"through":800000125,"tracks":{)"
            R"("claude-code:b":{"isWorking":false,"kind":"claudeCode","latest":800000123},)"
            R"("claude-code:c":{"isWorking":true,"kind":"claudeCode","lastWork":800000124,"latest":800000124},)"
            R"("codex:a":{"isWorking":false,"kind":"codex","latest":800000123},)"
            R"("x:d":{"isWorking":false,"latest":800000125}}})");
  EXPECT_EQ(json::decode<AgentMinutes>(json::encode(meter)).value(), meter);
  EXPECT_EQ(json::write(json::encode(AgentMinutes())), R"({"sessionsByKind":[],"tracks":{}})");
}

TEST(AgentMinutes, JsonReading) {
  const auto read = [](const char* text) { return json::decode<AgentMinutes>(*json::parse(text)); };
  // A kind listed twice keeps its last count, 4, and not the sum of 5.
  const auto twice = read(R"({"sessionsByKind":["pi",1,"pi",4],"tracks":{}})");
  ASSERT_TRUE(twice.hasValue());
  EXPECT_EQ(twice->sessionsByKind(), (std::map<AgentKind, int64_t>{{AgentKind::pi, 4}}));
  const auto track = read(R"({"through":5,"sessionsByKind":[],"tracks":{"a":{"isWorking":true,"latest":3,"lastWork":2}}})");
  ASSERT_TRUE(track.hasValue());
  EXPECT_EQ(track->through(), 5);
  // The last work, at 2, is within ten minutes of 3, so the session read back counts as working.
  EXPECT_EQ(track->working(3), 1);
  // Each text is well-formed JSON, so the refusal comes from decoding. Only "through" may be
  // absent at the top; a kind without a count, an unknown kind, a fractional count, and a track
  // lacking "latest" or "isWorking" all refuse the whole meter.
  for (const char* bad : {R"({"tracks":{}})", R"({"sessionsByKind":[]})", R"({"sessionsByKind":["pi"],"tracks":{}})",
                          R"({"sessionsByKind":["vim",1],"tracks":{}})", R"({"sessionsByKind":["pi",1.5],"tracks":{}})",
                          R"({"sessionsByKind":{},"tracks":{}})", R"({"sessionsByKind":[],"tracks":{"a":{"latest":1}}})",
                          R"({"sessionsByKind":[],"tracks":{"a":{"isWorking":false}}})",
                          R"({"sessionsByKind":[],"tracks":[]})"}) {
    EXPECT_FALSE(read(bad).hasValue()) << bad;
  }
}

// The meter keeps what it derives from its tracks in step as it goes; a
// meter read back from its JSON before every activity derives it afresh.
// Both must count the same minutes through overlapping work, waits, ends,
// late activities and quiet days that forget tracks.
TEST(AgentMinutes, CountsAlikeWhetherOrNotReadBackBetweenActivities) {
  // The seed is fixed and the draws use the plain remainder, so every run and every standard
  // library sees the same steps; the results of the library's distributions may differ between
  // implementations.
  std::mt19937 random(11);
  AgentMinutes kept;
  AgentMinutes reread;
  Time clock = ten;
  double minutes = 0;
  for (int step = 0; step < 4000; ++step) {
    // Most steps move less than five minutes, so the ten-minute windows of the 30 sessions
    // overlap, often beyond the limit of four. The jump of a day and a half is longer than the
    // 86400 s after which tracks are forgotten. A step back moves the clock itself, so the steps
    // after it may be late as well.
    const auto roll = random() % 100;
    if (roll < 2) clock += 1.5 * 86400;                                  // a quiet day and a half
    else if (roll < 6) clock -= static_cast<double>(random() % 3600);   // a late activity
    else clock += static_cast<double>(random() % 300);
    const std::string session = "codex:s" + std::to_string(random() % 30);
    AgentEvent event;
    switch (random() % 6) {
      case 0: event = events::SessionStarted{AgentKind::codex, std::nullopt, std::nullopt}; break;
      case 1: case 2: event = events::ToolUsed{"Bash", "ls"}; break;
      case 3: event = events::TurnCompleted{}; break;
      case 4: event = events::WaitingForUser{"Question", std::nullopt}; break;
      default: event = events::SessionEnded{}; break;
    }
    reread = json::decode<AgentMinutes>(json::encode(reread)).value();
    const AgentActivity next = activity(session, clock, event);
    const double counted = kept.apply(next);
    // The minutes must match exactly, with no tolerance. ASSERT ends the run at the first step
    // that differs, as the steps after it would only repeat the difference.
    ASSERT_EQ(counted, reread.apply(next)) << "step " << step;
    ASSERT_EQ(kept, reread) << "step " << step;
    ASSERT_EQ(kept.working(clock), reread.working(clock)) << "step " << step;
    minutes += counted;
  }
  // Two meters that count nothing would also agree, so the run must have counted something.
  EXPECT_GT(minutes, 0);
}

}  // namespace agentMinutesTests
}  // namespace
}  // namespace vessamire
