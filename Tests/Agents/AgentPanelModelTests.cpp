/*
 * Pins how AgentPanelModel turns sessions and a given time into what a panel shows. Status and
 * quiet time decide whether a session gets a row and which status it shows; rows are then sorted,
 * gathered into groups by title and counted in a summary. A row's sub-agents pass through a
 * similar listing with its own thresholds and a limit on how many are named. Time is passed in,
 * never read from a clock, so the limits can be tested to a fraction of a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Agents/AgentPanelModel.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentPanelModelTests {

using Status = AgentPanelModel::Status;
constexpr Time now = 100000;

// The start lies 100 seconds before the last activity, so a model that measured quiet time from
// the start would fail the limit cases. The default directory gives sessions the shared title
// "app", and so one group.
AgentSession session(std::string id, SessionStatus status, Time lastActivityAt,
                     std::optional<std::string> workingDirectory = "/src/app", AgentKind kind = AgentKind::codex) {
  AgentSession s;
  s.id = std::move(id);
  s.kind = kind;
  s.workingDirectory = std::move(workingDirectory);
  s.status = status;
  s.startedAt = lastActivityAt - 100;
  s.lastActivityAt = lastActivityAt;
  return s;
}

// Both times have the same type, so the compiler won't notice them swapped: the start comes first.
SubAgent subAgent(std::string id, std::optional<std::string> label, SubAgent::Phase phase, Time startedAt,
                  Time lastActivityAt) {
  return SubAgent{std::move(id), std::move(label), phase, startedAt, lastActivityAt};
}

struct StatusCase {
  SessionStatus status;
  double quiet;  // seconds since the last activity
  // No value means the session is dropped from the panel.
  std::optional<Status> expected;
};

TEST(AgentPanelModel, PanelStatusFollowsQuietTime) {
  // Each limit belongs to the next state: working holds up to 599.9 seconds, reads as idle from
  // 600 and disappears at 3600. Waiting never fades to idle but disappears at 3600 too, and ended
  // at 120. A negative quiet time, meaning activity ahead of the clock, counts as fresh.
  const StatusCase cases[] = {
      {SessionStatus::working, 0, Status::working},
      {SessionStatus::working, -50, Status::working},
      {SessionStatus::working, 599, Status::working},
      {SessionStatus::working, 599.9, Status::working},
      {SessionStatus::working, 600, Status::idle},
      {SessionStatus::working, 3599.9, Status::idle},
      {SessionStatus::working, 3600, std::nullopt},
      {SessionStatus::waitingForUser, 3000, Status::waiting},
      {SessionStatus::waitingForUser, 3599.9, Status::waiting},
      {SessionStatus::waitingForUser, 3600, std::nullopt},
      {SessionStatus::idle, 1, Status::idle},
      {SessionStatus::idle, 3600, std::nullopt},
      {SessionStatus::ended, 0, Status::ended},
      {SessionStatus::ended, 119.9, Status::ended},
      {SessionStatus::ended, 120, std::nullopt},
      {SessionStatus::ended, -10, Status::ended},
  };
  for (const auto& c : cases) {
    const auto s = session("codex:a", c.status, now - c.quiet);
    EXPECT_EQ(AgentPanelModel::status(s, now), c.expected) << rawValue(c.status) << " quiet " << c.quiet;
    // The model must agree with the static function: a status gives one row, no status gives none.
    const AgentPanelModel panel({s}, now);
    EXPECT_EQ(panel.rows.size(), c.expected ? 1u : 0u);
    // A failed EXPECT does not stop the test, so the emptiness check keeps rows[0] from being read
    // out of range.
    if (c.expected && !panel.rows.empty()) {
      EXPECT_EQ(panel.rows[0].status, *c.expected);
    }
  }
}

TEST(AgentPanelModel, PanelStatusUsesTheGivenThresholds) {
  // In order: working turns idle at 10 seconds, a session is dropped at 20, an ended one at 5.
  const AgentPanelModel::Thresholds thresholds{10, 20, 5};
  EXPECT_EQ(AgentPanelModel::status(session("a", SessionStatus::working, now - 9.9), now, thresholds),
            Status::working);
  EXPECT_EQ(AgentPanelModel::status(session("a", SessionStatus::working, now - 10), now, thresholds), Status::idle);
  EXPECT_EQ(AgentPanelModel::status(session("a", SessionStatus::idle, now - 20), now, thresholds), std::nullopt);
  EXPECT_EQ(AgentPanelModel::status(session("a", SessionStatus::ended, now - 5), now, thresholds), std::nullopt);
}

TEST(AgentPanelModel, RelativeTimeWording) {
  // Units round down, so 59.99 is still 59s and 86399 is 23h. Anything under five seconds,
  // negative or NaN reads "now". Infinity gives the whole days in the largest signed 64-bit count
  // of seconds, 9223372036854775807 / 86400, since converting infinity itself to an integer is
  // undefined.
  const std::pair<double, const char*> cases[] = {
      {0, "now"},        {4.999, "now"},     {5, "5s"},          {59, "59s"},         {59.99, "59s"},
      {60, "1m"},        {119, "1m"},        {3599, "59m"},      {3600, "1h"},        {7200, "2h"},
      {86399, "23h"},    {86400, "1d"},      {864000, "10d"},    {-30, "now"},
      {std::numeric_limits<double>::quiet_NaN(), "now"},
      {std::numeric_limits<double>::infinity(), "106751991167300d"},
  };
  for (const auto& [span, text] : cases) {
    EXPECT_EQ(AgentPanelModel::relativeTime(now, now + span), text) << span;
  }
  // The earlier time goes first; a reversed pair is a negative span.
  EXPECT_EQ(AgentPanelModel::relativeTime(now + 500, now), "now");
}

TEST(AgentPanelModel, StatusLabelsAndRawValues) {
  // Listed by raw value, which the loop uses as the index. Rows sort in this same order, most
  // urgent first, so renumbering the statuses needs care.
  const std::pair<Status, const char*> labels[] = {
      {Status::waiting, "Needs you"}, {Status::working, "Working"}, {Status::idle, "Idle"}, {Status::ended, "Ended"}};
  for (int raw = 0; raw < 4; ++raw) {
    EXPECT_EQ(agentPanelStatus::allCases[raw], labels[raw].first);
    EXPECT_EQ(agentPanelStatus::rawValue(labels[raw].first), raw);
    EXPECT_EQ(agentPanelStatus::fromRawValue(raw), labels[raw].first);
    EXPECT_EQ(agentPanelStatus::label(labels[raw].first), labels[raw].second);
  }
  EXPECT_EQ(agentPanelStatus::fromRawValue(-1), std::nullopt);
  EXPECT_EQ(agentPanelStatus::fromRawValue(4), std::nullopt);
}

TEST(AgentPanelModel, RowTitlePrefersTheProjectThenTheTitleThenTheAgent) {
  struct Case {
    std::optional<std::string> workingDirectory;
    std::optional<std::string> title;
    AgentKind kind;
    const char* expected;
  };
  // The project is the last part of the path, with a trailing slash ignored; "/" and an empty path
  // give none. Only an absent title falls through to the agent's name: an empty one is used as it
  // is.
  const Case cases[] = {
      {"/src/lumbra", "Fix the build", AgentKind::codex, "lumbra"},
      {"/", std::nullopt, AgentKind::claudeCode, "Claude Code"},
      {"/", "Chat", AgentKind::claudeCode, "Chat"},
      {std::nullopt, "", AgentKind::pi, ""},
      {"", std::nullopt, AgentKind::grokBot, "Grok Bot"},
      {"/src/app/", std::nullopt, AgentKind::cursor, "app"},
  };
  for (const auto& c : cases) {
    auto s = session("x", SessionStatus::idle, now, c.workingDirectory, c.kind);
    s.title = c.title;
    EXPECT_EQ(AgentPanelModel({s}, now).rows.at(0).title, c.expected);
  }
}

TEST(AgentPanelModel, RowCarriesTheSessionsFields) {
  auto s = session("claude-code:r", SessionStatus::working, now - 75, "/src/app", AgentKind::claudeCode);
  s.lastActivitySummary = "npm test";
  s.lastActivityKind = ActivityKind::shellCommand;
  // The fields are given by position, so a new member in Row must be matched here. The 75 quiet
  // seconds round down to 1m.
  const AgentPanelModel::Row expected{
      "claude-code:r", AgentKind::claudeCode, "app", Status::working, "npm test", now - 75, "1m", std::nullopt,
      ActivityKind::shellCommand, std::nullopt};
  EXPECT_EQ(AgentPanelModel({s}, now).rows, std::vector<AgentPanelModel::Row>{expected});

  // An empty summary becomes no detail, unlike an empty title, which is kept.
  s.lastActivitySummary = "";
  EXPECT_EQ(AgentPanelModel({s}, now).rows.at(0).detail, std::nullopt);
}

TEST(AgentPanelModel, QuestionReachesOnlyWaitingRows) {
  const auto question = AgentQuestion::make(AgentQuestion::Kind::permission, {AgentQuestion::Part{std::nullopt, "Run rm?", {}, false, false}});
  auto waiting = session("a", SessionStatus::waitingForUser, now - 10);
  waiting.question = question;
  auto idle = session("b", SessionStatus::idle, now - 10);
  idle.question = question;
  auto stale = session("c", SessionStatus::waitingForUser, now - 10);
  // The question stays set after the session has gone back to work, and such a leftover must not
  // be shown.
  stale.status = SessionStatus::working;
  stale.question = question;
  const AgentPanelModel panel({waiting, idle, stale}, now);
  ASSERT_EQ(panel.rows.size(), 3u);
  // Rows come out as a, c, b, because working sorts ahead of idle; the two empty questions below
  // belong to c and then b.
  EXPECT_EQ(panel.rows[0].id, "a");
  EXPECT_EQ(panel.rows[0].question, question);
  EXPECT_EQ(panel.rows[1].question, std::nullopt);
  EXPECT_EQ(panel.rows[2].question, std::nullopt);
}

std::vector<std::string> ids(const std::vector<AgentPanelModel::Row>& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) result.push_back(row.id);
  return result;
}

TEST(AgentPanelModel, SortsByStatusThenRecencyThenIdAndGroupsByTitle) {
  // Two ties are built in: both waiting sessions were active at now - 40, and old-work and the
  // accented id at now - 300, so their ids decide. The idle session quiet for 4000 seconds is past
  // the 3600 limit and gets no row.
  const std::vector<AgentSession> sessions = {
      session("codex:idle", SessionStatus::idle, now - 50, "/src/app"),
      session("codex:old-work", SessionStatus::working, now - 300, "/src/tool"),
      session("codex:ended", SessionStatus::ended, now - 1, "/src/app"),
      session("codex:b-wait", SessionStatus::waitingForUser, now - 40, "/src/app"),
      session("codex:a-wait", SessionStatus::waitingForUser, now - 40, "/src/site"),
      session("codex:new-work", SessionStatus::working, now - 2, "/src/app"),
      session("codex:\xC3\xA9", SessionStatus::working, now - 300, "/src/tool"),  // sorts after ASCII ids
      session("codex:gone", SessionStatus::idle, now - 4000, "/src/app"),
  };
  const AgentPanelModel panel(sessions, now);
  EXPECT_EQ(ids(panel.rows), (std::vector<std::string>{"codex:a-wait", "codex:b-wait", "codex:new-work",
                                                       "codex:old-work", "codex:\xC3\xA9", "codex:idle",
                                                       "codex:ended"}));
  // Groups follow the place of their first row: a-wait puts site ahead of app, although app has
  // more rows. Within a group the panel's order is kept, so a group's first row also carries its
  // most urgent status.
  ASSERT_EQ(panel.groups.size(), 3u);
  EXPECT_EQ(panel.groups[0].id, "site");
  EXPECT_EQ(ids(panel.groups[0].rows), (std::vector<std::string>{"codex:a-wait"}));
  EXPECT_EQ(panel.groups[1].id, "app");
  EXPECT_EQ(ids(panel.groups[1].rows),
            (std::vector<std::string>{"codex:b-wait", "codex:new-work", "codex:idle", "codex:ended"}));
  EXPECT_EQ(panel.groups[1].status(), Status::waiting);
  EXPECT_EQ(panel.groups[2].id, "tool");
  EXPECT_EQ(panel.groups[2].status(), Status::working);
  // The fields are working, waiting, idle. Ended rows are not counted, so the seven rows add up to
  // six here.
  EXPECT_EQ(panel.summary, (AgentPanelModel::Summary{3, 2, 1}));
  EXPECT_EQ(panel.summary.text(), "2 waiting \xC2\xB7 3 working");
  EXPECT_TRUE(panel.summary.hasWaiting());
}

TEST(AgentPanelModel, SummaryText) {
  struct Case {
    AgentPanelModel::Summary summary;
    std::optional<std::string> text;
  };
  // The text names waiting before working, the reverse of the field order. Idle is mentioned only
  // when nothing waits or works, so {0, 1, 5} reads just "1 waiting".
  const Case cases[] = {
      {{1, 2, 0}, "2 waiting \xC2\xB7 1 working"},
      {{0, 0, 3}, "3 idle"},
      {{0, 1, 5}, "1 waiting"},
      {{4, 0, 5}, "4 working"},
      {{0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.summary.text(), c.text);
    EXPECT_EQ(c.summary.hasWaiting(), c.summary.waiting > 0);
  }
  // A panel can have rows and still no summary text, so the text can't be used to tell whether it
  // is empty.
  const AgentPanelModel onlyEnded({session("a", SessionStatus::ended, now - 3)}, now);
  EXPECT_EQ(onlyEnded.rows.size(), 1u);
  EXPECT_EQ(onlyEnded.summary, (AgentPanelModel::Summary{0, 0, 0}));
  EXPECT_EQ(onlyEnded.summary.text(), std::nullopt);
}

TEST(AgentPanelModel, ListsWorkingSubAgentsThenTheLatestFinished) {
  // A replied sub-agent counts as finished only 60 seconds after its last activity, which brings
  // f2 level with f3 at now - 40.
  const std::vector<SubAgent> subAgents = {
      subAgent("f1", "Lint", SubAgent::Phase::finished, 9000, now - 50),       // finished at now - 50
      subAgent("w1", "Explore", SubAgent::Phase::working, 9000, now - 10),     // working
      subAgent("f2", "Review", SubAgent::Phase::replied, 8500, now - 100),     // finished at now - 40
      subAgent("old", "Old", SubAgent::Phase::finished, 100, now - 1000),      // no longer current
      subAgent("w2", "", SubAgent::Phase::working, 8000, now - 20),            // working
      subAgent("f3", std::nullopt, SubAgent::Phase::finished, 8700, now - 40), // finished at now - 40
  };
  const auto listing = AgentPanelModel::subAgents(subAgents, now, SubAgent::Thresholds::standard, 3);
  ASSERT_TRUE(listing);
  // The total of 6 includes "old", which is neither listed nor counted as unlisted. Five are
  // current and three fit, leaving f2 and f1. The listing puts working ones first by latest
  // activity, but workingIDs goes by start, so w2 from 8000 precedes w1 from 9000. A missing and
  // an empty label both become "Sub-agent".
  const AgentPanelModel::SubAgents expected{
      6,
      2,
      {{"w1", "Explore", SubAgent::Status::working, now - 10, "10s"},
       {"w2", "Sub-agent", SubAgent::Status::working, now - 20, "20s"},
       {"f3", "Sub-agent", SubAgent::Status::finished, now - 40, "40s"}},
      2,
      0,
      {"w2", "w1"}};
  EXPECT_EQ(*listing, expected);
  EXPECT_EQ(listing->countText(), "6 sub-agents, 2 working");
  EXPECT_EQ(listing->overflowText(), "+2 more finished");

  // With room for all, the tie shows: f3 comes before f2 despite the larger id. Nothing is
  // unlisted although the total exceeds the listing by one, so unlisted can't be worked out from
  // the total.
  const auto all = AgentPanelModel::subAgents(subAgents, now, SubAgent::Thresholds::standard, 10);
  std::vector<std::string> order;
  for (const auto& row : all->listed) order.push_back(row.id);
  EXPECT_EQ(order, (std::vector<std::string>{"w1", "w2", "f3", "f2", "f1"}));
  EXPECT_EQ(all->unlisted, 0);
  EXPECT_EQ(all->overflowText(), std::nullopt);

  // A negative limit acts as zero: all five current sub-agents overflow, and the text adds how
  // many of them work.
  const auto none = AgentPanelModel::subAgents(subAgents, now, SubAgent::Thresholds::standard, -2);
  EXPECT_TRUE(none->listed.empty());
  EXPECT_EQ(none->unlisted, 5);
  EXPECT_EQ(none->unlistedWorking, 2);
  EXPECT_EQ(none->overflowText(), "+5 more, 2 working");
}

TEST(AgentPanelModel, WorkingIDsKeepListOrderForEqualStarts) {
  // b started first. c and a both started at 50 and keep their order, where sorting equal starts
  // by id would put a ahead. One is listed, so the two left over are both working.
  const std::vector<SubAgent> subAgents = {
      subAgent("c", std::nullopt, SubAgent::Phase::working, 50, now - 1),
      subAgent("a", std::nullopt, SubAgent::Phase::working, 50, now - 2),
      subAgent("b", std::nullopt, SubAgent::Phase::working, 10, now - 3),
  };
  const auto listing = AgentPanelModel::subAgents(subAgents, now, SubAgent::Thresholds::standard, 1);
  EXPECT_EQ(listing->workingIDs, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(listing->overflowText(), "+2 more working");
}

TEST(AgentPanelModel, SubAgentsThatFinishedLongAgoStillGiveAListing) {
  EXPECT_EQ(AgentPanelModel::subAgents({}, now, SubAgent::Thresholds::standard, 3), std::nullopt);
  // Having had sub-agents differs from having none: one that finished long ago still gives a
  // listing with a total of 1 and no rows, while an empty list gives no listing.
  const auto listing = AgentPanelModel::subAgents(
      {subAgent("x", "X", SubAgent::Phase::finished, 0, now - 500)}, now, SubAgent::Thresholds::standard, 3);
  EXPECT_EQ(*listing, (AgentPanelModel::SubAgents{1, 0, {}, 0, 0, {}}));
  EXPECT_EQ(listing->countText(), "1 sub-agent, 0 working");
}

TEST(AgentPanelModel, SubAgentTexts) {
  struct Case {
    long total, working, unlisted, unlistedWorking;
    const char* count;
    std::optional<std::string> overflow;
  };
  // The overflow says "finished" when none of the unlisted work, "working" when all do, and gives
  // both numbers for a mix, as in 3 unlisted with 1 working. Only a count of one is singular; zero
  // is plural.
  const Case cases[] = {
      {1, 1, 0, 0, "1 sub-agent, 1 working", std::nullopt},
      {4, 0, 1, 0, "4 sub-agents, 0 working", "+1 more finished"},
      {0, 0, 0, 0, "0 sub-agents, 0 working", std::nullopt},
      {7, 5, 2, 2, "7 sub-agents, 5 working", "+2 more working"},
      {7, 5, 3, 1, "7 sub-agents, 5 working", "+3 more, 1 working"},
  };
  for (const auto& c : cases) {
    // The listed rows stay empty, since both texts must come from the counts alone.
    const AgentPanelModel::SubAgents listing{c.total, c.working, {}, c.unlisted, c.unlistedWorking, {}};
    EXPECT_EQ(listing.countText(), c.count);
    EXPECT_EQ(listing.overflowText(), c.overflow);
  }
}

TEST(AgentPanelModel, ModelUsesTheSubAgentLimitAndThresholds) {
  auto s = session("a", SessionStatus::working, now - 1);
  s.subAgents = {subAgent("w1", "A", SubAgent::Phase::working, 0, now - 5),
                 subAgent("w2", "B", SubAgent::Phase::working, 0, now - 6)};
  const AgentPanelModel standard({s}, now);
  EXPECT_EQ(standard.rows.at(0).subAgents->listed.size(), 2u);
  const AgentPanelModel limited({s}, now, AgentPanelModel::Thresholds::standard, SubAgent::Thresholds::standard, 1);
  EXPECT_EQ(limited.rows.at(0).subAgents->listed.size(), 1u);
  SubAgent::Thresholds quick = SubAgent::Thresholds::standard;
  // The sub-agents were last active 5 and 6 seconds ago, beyond this limit of one second, so
  // neither counts as working any more, although the session itself keeps its row.
  quick.quietAfter = 1;
  const AgentPanelModel quiet({s}, now, AgentPanelModel::Thresholds::standard, quick);
  EXPECT_EQ(quiet.rows.at(0).subAgents->working, 0);
}

TEST(AgentPanelModel, GroupIsQuietUnlessSomethingWorks) {
  // The session is idle, but its sub-agent works, and that alone must keep the whole group from
  // being quiet.
  auto idleWithWorker = session("a", SessionStatus::idle, now - 30);
  idleWithWorker.subAgents = {subAgent("w", "W", SubAgent::Phase::working, 0, now - 5)};
  auto idlePlain = session("b", SessionStatus::idle, now - 40);
  auto ended = session("c", SessionStatus::ended, now - 20);

  EXPECT_FALSE(AgentPanelModel({idleWithWorker, idlePlain}, now).groups.at(0).isQuiet());
  EXPECT_TRUE(AgentPanelModel({idlePlain, ended}, now).groups.at(0).isQuiet());
  EXPECT_FALSE(AgentPanelModel({session("d", SessionStatus::working, now - 1)}, now).groups.at(0).isQuiet());
  // A session waiting for the user also keeps its group from being quiet, though nothing is
  // working.
  EXPECT_FALSE(AgentPanelModel({session("e", SessionStatus::waitingForUser, now - 1)}, now).groups.at(0).isQuiet());
  // Only a sub-agent that is still working matters; a finished one leaves the group quiet.
  auto idleFinished = idlePlain;
  idleFinished.subAgents = {subAgent("f", "F", SubAgent::Phase::finished, 0, now - 5)};
  EXPECT_TRUE(AgentPanelModel({idleFinished}, now).groups.at(0).isQuiet());
}

TEST(AgentPanelModel, EmptyModelEqualsAModelOfNoSessions) {
  const AgentPanelModel& empty = AgentPanelModel::empty();
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.groups.empty());
  EXPECT_EQ(empty.summary, AgentPanelModel::Summary{});
  // The build time must not take part in equality, or an empty panel would seem to change with
  // each refresh.
  for (Time at : {0.0, now, -1e9}) EXPECT_EQ(empty, AgentPanelModel({}, at));
  // Comparing addresses shows that each call returns the same shared object, not a new one.
  EXPECT_EQ(&empty, &AgentPanelModel::empty());
}

TEST(AgentPanelModel, OddTimesStillGiveAnOrderedModel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<AgentSession> sessions;
  for (int i = 0; i < 40; ++i) {
    // Every third session has NaN times, 14 of the 40. Comparing NaN directly would break the
    // strict weak ordering std::sort relies on, which is undefined behaviour. The remaining
    // sessions are at most 38 seconds quiet, so no row may be lost.
    sessions.push_back(session("s" + std::to_string(i), SessionStatus::idle, i % 3 == 0 ? nan : now - i));
  }
  const AgentPanelModel panel(sessions, now);
  EXPECT_EQ(panel.rows.size(), 40u);
  for (const auto& row : panel.rows) EXPECT_FALSE(row.relativeTime.empty());
}

}  // namespace agentPanelModelTests
}  // namespace
}  // namespace vessamire
