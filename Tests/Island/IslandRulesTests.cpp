/*
 * Checks three rules that decide when the island opens or reacts. The question rule keeps state:
 * each refresh hands it the current asks, and it answers with open, settle or nothing, depending
 * on what earlier refreshes showed it. Its tables must therefore run in order on one object. Quiet
 * hours and shoulder taps depend only on their arguments, so their rows are independent.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Island/IslandRules.h"
#include "Island/QuestionOpening.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace islandRulesTests {

using Ask = QuestionOpening::Ask;
using Open = QuestionOpening::Open;
using Settle = QuestionOpening::Settle;
using Step = std::optional<QuestionOpening::Step>;
constexpr auto none = std::nullopt;

// Sets only the fields the question rule is tested with; the rest keep their defaults.
AgentSession session(std::string id, AgentKind kind, SessionStatus status, Time lastActivityAt) {
  AgentSession s;
  s.id = std::move(id);
  s.kind = kind;
  s.status = status;
  s.lastActivityAt = lastActivityAt;
  return s;
}

TEST(QuestionOpening, AsksOfWaitingSessionsThatReallyAsk) {
  using K = AgentKind;
  using S = SessionStatus;
  // The grokBot and warp sessions are left out although they wait for the user. The working, idle
  // and ended ones drop out by status.
  const std::vector<AgentSession> sessions = {
      session("codex:1", K::codex, S::waitingForUser, 5),  session("grok:2", K::grokBot, S::waitingForUser, 6),
      session("warp:3", K::warp, S::waitingForUser, 7),    session("claude:4", K::claudeCode, S::working, 8),
      session("pi:5", K::pi, S::idle, 9),                  session("cursor:6", K::cursor, S::ended, 10),
      session("claude:7", K::claudeCode, S::waitingForUser, 11), session("open:8", K::openCode, S::waitingForUser, 3),
  };
  // The input order is kept, and the last activity becomes the time of the question.
  EXPECT_EQ(QuestionOpening::asks(sessions),
            (std::vector<Ask>{{"codex:1", 5}, {"claude:7", 11}, {"open:8", 3}}));
}

// One refresh: the asks now, and what came of it.
struct Refresh {
  Time now;
  std::vector<Ask> asking;
  Step step;
  // Rows that leave this out run with opening switched on.
  bool enabled = true;
};

// The object is taken by reference, so its memory carries over from row to row and into a later
// call.
void run(QuestionOpening& opening, const std::vector<Refresh>& refreshes) {
  for (size_t i = 0; i < refreshes.size(); ++i) {
    const Refresh& r = refreshes[i];
    EXPECT_EQ(opening.update(r.asking, r.now, r.enabled), r.step) << "refresh " << i;
  }
}

// Questions asked before this moment never open the island.
const Time launch = 1000;

// At 1100 the question from 1041 is 59 s old and still fresh. The second refresh already knows it,
// and the empty one settles because the question opened for is gone.
TEST(QuestionOpening, FreshQuestionOpensOnceAndSettlesOnce) {
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  run(opening, {
      {1100, {{"A", 1041}}, Open{"A"}},
      {1101, {{"A", 1041}}, none},
      {1102, {}, Settle{}},
      {1103, {}, none},
  });
}

TEST(QuestionOpening, StaleOrEarlyQuestionsNeverOpen) {
  // In the sixth row A is still asking, yet the island settles: it never opened for A, and C and
  // D, for which it did, are gone.
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  run(opening, {
      // 61 s old: known from now on, never opened for.
      {1100, {{"A", 1039}}, none},
      {1100, {{"A", 1039}}, none},
      // Asked before the launch, however fresh.
      {1001, {{"A", 1039}, {"B", 999}}, none},
      // Exactly 60 s old counts; so does one stamped in the future.
      {1100, {{"A", 1039}, {"B", 999}, {"C", 1040}}, Open{"C"}},
      {1100, {{"C", 1040}, {"D", 1200}}, Open{"D"}},
      {1100, {{"A", 1039}}, Settle{}},
      {1100, {{"E", std::numeric_limits<double>::quiet_NaN()}}, none},
  });
}

TEST(QuestionOpening, NewestOfSeveralNewQuestions) {
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  // 10:00:05 by B and 10:00:07 by A, as seconds after launch.
  run(opening, {{1010, {{"B", 1005}, {"A", 1007}}, Open{"A"}}});
  // Both questions are recorded although only the newest is named in the step, which is why losing
  // A alone does not settle.
  EXPECT_EQ(opening.openedFor(), (QuestionOpening::Asks{{"A", 1007}, {"B", 1005}}));
  // Only when both are gone is the island settled.
  run(opening, {{1011, {{"B", 1005}}, none}, {1012, {}, Settle{}}});

  // Equal times still give one definite answer: b, which is both listed first and the greater id.
  QuestionOpening tie(launch, AttentionDecider::Rules::standard);
  run(tie, {{1010, {{"b", 1005}, {"a", 1005}}, Open{"b"}}});
}

TEST(QuestionOpening, QuestionsSeenWhileSwitchedOffNeverOpen) {
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  // A refresh with opening switched off still records its questions. Without that, A would open
  // the island as soon as the switch came back on, being only 6 s old.
  run(opening, {
      {1010, {{"A", 1005}}, none, false},
      {1011, {{"A", 1005}}, none, true},
      {1012, {{"A", 1005}, {"B", 1011}}, Open{"B"}, true},
  });
}

// A question is identified by session and time together. The one from 1005 disappears just as the
// one from 1018 arrives, and opening wins over settling.
TEST(QuestionOpening, SessionAskingAgainIsANewQuestion) {
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  run(opening, {
      {1010, {{"A", 1005}}, Open{"A"}},
      {1020, {{"A", 1018}}, Open{"A"}},
      {1021, {{"A", 1018}, {"A", 1018}}, none},
      {1022, {}, Settle{}},
  });
}

TEST(QuestionOpening, DuplicateAsksCountOnce) {
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  run(opening, {{1010, {{"A", 1005}, {"A", 1005}}, Open{"A"}}});
  EXPECT_EQ(opening.known().size(), 1u);
}

// A time that is not a number never opens the island, and does not stand in
// for the session's other questions either.
TEST(QuestionOpening, UnusableTimeIsAQuestionOfItsOwn) {
  QuestionOpening opening(launch, AttentionDecider::Rules::standard);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  run(opening, {{1010, {{"E", 1003}, {"E", nan}, {"E", 1005}}, Open{"E"}}});
  // NaN is not equal to itself, yet it is kept as one entry beside 1003 and 1005.
  EXPECT_EQ(opening.known().size(), 3u);
  EXPECT_EQ(opening.openedFor(), (QuestionOpening::Asks{{"E", 1003}, {"E", 1005}}));
  // E is still listed, but only with the unusable time. Both questions opened for are gone, so the
  // island settles.
  run(opening, {{1011, {{"E", nan}}, Settle{}}, {1012, {{"E", nan}}, none}});
}

TEST(QuietHours, HourInTheCalendarsZone) {
  // Instants as seconds since 1970 (UTC).
  const double july1 = 1719792000;    // 2024-07-01T00:00:00Z
  const double january15 = 1705276800;  // 2024-01-15T00:00:00Z
  struct Row { const char* zone; double unix; bool quiet; const char* local; };
  // Quiet time runs from 00:00 up to but not including 06:00 local time. Berlin is two hours ahead
  // of UTC in July and one in January, so the same limit falls at 04:00 and at 05:00 UTC.
  const Row table[] = {
      {"Europe/Berlin", july1 + 3 * 3600 + 59 * 60, true, "05:59 CEST"},
      {"Europe/Berlin", july1 + 4 * 3600, false, "06:00 CEST"},
      {"Europe/Berlin", january15 + 4 * 3600 + 59 * 60, true, "05:59 CET"},
      {"Europe/Berlin", january15 + 5 * 3600, false, "06:00 CET"},
      {"America/New_York", july1 + 4 * 3600, true, "00:00 EDT"},
      {"America/New_York", july1 + 3 * 3600 + 59 * 60, false, "23:59 EDT"},
      // No daylight saving there since 2022 (an older zone copy would say 06:59).
      {"America/Mexico_City", july1 + 11 * 3600 + 59 * 60, true, "05:59 CST"},
      {"America/Mexico_City", july1 + 12 * 3600, false, "06:00 CST"},
  };
  for (const Row& row : table) {
    const auto zone = TimeZone::named(row.zone);
    // Stops the test before an unknown zone is dereferenced.
    ASSERT_TRUE(zone.hasValue()) << row.zone;
    const Calendar calendar(*zone, WeekendRule::saturdayAndSunday());
    EXPECT_EQ(QuietHours::isQuiet(TimeBase::fromUnixSeconds(row.unix), calendar), row.quiet)
        << row.zone << " " << row.local;
  }
  const Calendar utc(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  // A time that is not a number has no hour and counts as not quiet.
  EXPECT_FALSE(QuietHours::isQuiet(std::numeric_limits<double>::quiet_NaN(), utc));
}

TEST(ShoulderTapRule, ClickAndHover) {
  using P = IslandPresentation;
  using A = ShoulderTapRule::ClickAction;
  struct Row { P presentation; bool onTarget; int64_t waiting; A click; bool hoverOpens; };
  // A click jumps only when the island is collapsed, the pointer is on the target and at least one
  // session waits. In exactly those rows hovering does not open. A negative count acts like 0.
  const Row table[] = {
      {P::collapsed, true, 3, A::jumpToWaiting, false}, {P::collapsed, true, 1, A::jumpToWaiting, false},
      {P::collapsed, true, 0, A::islandClick, true},    {P::collapsed, true, -2, A::islandClick, true},
      {P::collapsed, false, 3, A::islandClick, true},   {P::expanded, true, 3, A::islandClick, true},
      {P::expanded, false, 0, A::islandClick, true},
  };
  for (const Row& row : table) {
    EXPECT_EQ(ShoulderTapRule::click(row.presentation, row.onTarget, row.waiting), row.click);
    EXPECT_EQ(ShoulderTapRule::hoverOpens(row.presentation, row.onTarget, row.waiting), row.hoverOpens);
  }
}

}  // namespace islandRulesTests
}  // namespace
}  // namespace vessamire
