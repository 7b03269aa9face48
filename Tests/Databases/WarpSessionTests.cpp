/*
 * Feeds hand-made query rows, write notices and settle times to a WarpSession and compares the
 * activities each call returns with an exact expected list. The helper functions build both sides,
 * and they agree only because each session is made with the id "c", which the reports carry as
 * "warp:c". Calls within a test build on one another: the session keeps its title, directory, open
 * turn, revision count and latest reported time, so reordering calls changes the expected ids and
 * times. The parameterized suite covers how status and quiet time together decide when a turn
 * closes.
 */
#include <gtest/gtest.h>

#include "ActivityPrinting.h"
#include "Listeners/WarpSession.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace warpSessionTests {

AgentActivity started(std::string id, Time at, std::optional<std::string> directory,
                      std::optional<std::string> title) {
  return {std::move(id), "warp:c", at, events::SessionStarted{AgentKind::warp, std::move(directory), std::move(title)}};
}
AgentActivity prompt(std::string id, Time at, std::string summary) {
  return {std::move(id), "warp:c", at, events::PromptSubmitted{std::move(summary)}};
}
AgentActivity turn(std::string id, Time at) { return {std::move(id), "warp:c", at, events::TurnCompleted{}}; }

// The prompt text is derived from the row id, so row(2, ...) must come back as a prompt reading
// "do 2".
WarpQueryRow row(std::int64_t id, std::string exchange, Time at, std::string status = "Success",
                 std::optional<std::string> directory = std::nullopt) {
  return {id, std::move(exchange), "c", at, std::move(status), std::move(directory), "do " + std::to_string(id)};
}

using Activities = std::vector<AgentActivity>;

TEST(WarpSession, NewSessionStartsEmpty) {
  const WarpSession session("c", 5.0);
  EXPECT_EQ(session.sessionID, "warp:c");
  EXPECT_EQ(session.startedAt, 5.0);
  EXPECT_EQ(session.reportedAt, TimeBase::distantPast);
  EXPECT_EQ(session.turnReportedAt, TimeBase::distantPast);
  EXPECT_EQ(session.revision, 0);
  EXPECT_EQ(session.lastWriteAt(), TimeBase::distantPast);
}

TEST(WarpSession, AnnouncesAtTheFirstQueryStartAndAgainOnlyOnChange) {
  WarpSession session("c", 100.0);
  // The announcement carries the start given at construction, 100, not the time of the write, 150.
  EXPECT_EQ(session.written(150, "s1", "Fix it", "/p"), (Activities{started("warp:c:start", 100, "/p", "Fix it")}));
  EXPECT_TRUE(session.isListed);
  EXPECT_EQ(session.written(160, "s2", "Fix it", "/p"), Activities{});
  // A missing value keeps what is known: the directory stays "/p" while the new title alone
  // triggers the report. Ids of repeated announcements count upward from update-1.
  EXPECT_EQ(session.written(170, "s3", "Fix it again", std::nullopt),
            (Activities{started("warp:c:update-1", 170, "/p", "Fix it again")}));
  EXPECT_EQ(session.written(180, "s4", std::nullopt, "/q"),
            (Activities{started("warp:c:update-2", 180, "/q", "Fix it again")}));
  // An ended session is announced again even without a change.
  session.isEnded = true;
  // The write at 175 lies before the last reported time, so the activity is raised to 180.
  EXPECT_EQ(session.written(175, "s5", std::nullopt, std::nullopt),
            (Activities{started("warp:c:update-3", 180, "/q", "Fix it again")}));
  EXPECT_FALSE(session.isEnded);
}

TEST(WarpSession, QueriesReportPromptsAndCloseTheOpenTurn) {
  // Without a start time the session takes that of its first query, 100 here.
  WarpSession session("c", std::nullopt);
  EXPECT_EQ(session.asked(row(1, "e1", 100, "Pending", "/p")),
            (Activities{started("warp:c:start", 100, "/p", std::nullopt), prompt("warp:c:e1", 100, "do 1")}));
  // This "/p" came from a query, so the directory of a write does not replace it. In the test
  // above it came from a write, and a later write did replace it.
  EXPECT_EQ(session.written(130, "s", "Title", "/ignored"),
            (Activities{started("warp:c:update-1", 130, "/p", "Title")}));
  // The previous turn closes at the earlier of the new start and the last write.
  EXPECT_EQ(session.asked(row(2, "e2", 140)), (Activities{turn("warp:c:e1:turn", 130), prompt("warp:c:e2", 140, "do 2")}));
  // Equal id: only the status changes; smaller id: nothing.
  EXPECT_EQ(session.asked(row(2, "e2", 999, "Failed")), Activities{});
  EXPECT_EQ(session.query->status, "Failed");
  // The repeated row said 999, yet the start stays at 140.
  EXPECT_EQ(session.query->startedAt, 140);
  const WarpSession before = session;
  EXPECT_EQ(session.asked(row(1, "e1", 999, "Cancelled")), Activities{});
  EXPECT_EQ(session, before);
}

TEST(WarpSession, ActivityTimesNeverDecrease) {
  WarpSession session("c", std::nullopt);
  (void)session.asked(row(1, "e1", 200));
  // A later query that started earlier than what was reported.
  EXPECT_EQ(session.asked(row(2, "e2", 150)), (Activities{turn("warp:c:e1:turn", 200), prompt("warp:c:e2", 200, "do 2")}));
  // The requested time 10 is raised to 200, the latest time reported. The id is update-1 because
  // the first announcement used ":start" and took no number.
  EXPECT_EQ(session.revised(10, events::SessionEnded{}),
            (AgentActivity{"warp:c:update-1", "warp:c", 200, events::SessionEnded{}}));
}

struct SettleCase {
  const char* status;
  double quiet;  // seconds since the last write at the settle
  double settlePeriod;
  bool closes;
};

class WarpSettling : public ::testing::TestWithParam<SettleCase> {};

// The row at 1000 is the only sign of life, so quiet time counts from there. The closing activity
// is stamped 1000, while turnReportedAt keeps the moment of the settle: with 90 quiet seconds that
// is 1090.
TEST_P(WarpSettling, ClosesTurnsByStatusAndQuietTime) {
  const auto& c = GetParam();
  WarpSession session("c", std::nullopt);
  (void)session.asked(row(1, "e1", 1000, c.status));
  const auto result = session.settle(1000 + c.quiet, c.settlePeriod);
  if (c.closes) {
    EXPECT_EQ(result, (Activities{turn("warp:c:e1:turn", 1000)}));
    EXPECT_TRUE(session.turn->isReported);
    EXPECT_EQ(session.turnReportedAt, 1000 + c.quiet);
    // A turn is reported once, however late the next settle comes.
    EXPECT_EQ(session.settle(5000, c.settlePeriod), Activities{});
  } else {
    EXPECT_EQ(result, Activities{});
    EXPECT_FALSE(session.turn->isReported);
  }
}

// Failed and Cancelled close with no wait. Pending holds out until 600 seconds even though the
// settle period is 90, and other statuses close once the quiet time reaches that period: 89.5 does
// not, 90 does. The match is exact, so "pending" in lower case and the quoted form get the 90
// second rule.
INSTANTIATE_TEST_SUITE_P(Cases, WarpSettling,
                         ::testing::ValuesIn(std::vector<SettleCase>{
                             SettleCase{"Failed", 0, 90, true}, SettleCase{"Cancelled", 0, 90, true},
                             SettleCase{"Pending", 599, 90, false},
                             SettleCase{"Pending", 600, 90, true},
                             SettleCase{"Success", 89.5, 90, false},
                             SettleCase{"Success", 90, 90, true}, SettleCase{"", 90, 90, true},
                             SettleCase{"\"Pending\"", 90, 90, true},
                             SettleCase{"pending", 90, 90, true}}));

TEST(WarpSession, SettleLeavesEndedSessionsAlone) {
  WarpSession session("c", std::nullopt);
  (void)session.asked(row(1, "e1", 1000, "Failed"));
  // A Failed query would otherwise close at once, so the empty result comes from this flag alone.
  session.isEnded = true;
  EXPECT_EQ(session.settle(5000, 90), Activities{});
}

TEST(WarpSession, AWriteWellAfterAClosedTurnOpensAWriteTurn) {
  WarpSession session("c", std::nullopt);
  (void)session.asked(row(1, "e1", 1000));
  // The close is noted at 1090, and the 2 second margin below runs from there, not from the turn's
  // own stamp of 1000.
  EXPECT_EQ(session.settle(1090, 90).size(), 1u);
  // 2 seconds or less after the close: no new turn.
  EXPECT_EQ(session.written(1092, "2025-01-01 00:00:02", std::nullopt, std::nullopt), Activities{});
  // An older or equal write is not newer.
  EXPECT_EQ(session.written(1092, "again", std::nullopt, std::nullopt), Activities{});
  // 1092.5 is 2.5 seconds after the close. No query stands behind this turn, so its id is built
  // from the write's text and its prompt is empty.
  EXPECT_EQ(session.written(1092.5, "2025-01-01 00:00:03", std::nullopt, std::nullopt),
            (Activities{prompt("warp:c:write@2025-01-01 00:00:03", 1092.5, "")}));
  EXPECT_EQ(session.turn, (WarpSession::Turn{"write@2025-01-01 00:00:03", false}));
  // The quiet time restarts at the write: 1182 is 89.5 seconds after 1092.5, and 1182.5 is the
  // full 90.
  EXPECT_EQ(session.settle(1182, 90), Activities{});
  EXPECT_EQ(session.settle(1182.5, 90), (Activities{turn("warp:c:write@2025-01-01 00:00:03:turn", 1092.5)}));
}

}  // namespace warpSessionTests
}  // namespace
}  // namespace vessamire
