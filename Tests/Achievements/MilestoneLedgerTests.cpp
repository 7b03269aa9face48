/*
 * Tests a ledger that tallies milestones in four tables: by local day, agent, project and session.
 * `record` adds one milestone to each table it has a key for and then trims the days and sessions
 * to their limits. `seeded` builds a ledger from milestone ids and times alone, with the ids
 * following the forms that the `ActivityOrigin` tests spell out, and `current` chooses between a
 * stored ledger and a seeded one. The total follows the day table, so it falls behind the agent
 * and project tables once days have been trimmed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Achievements/LocalDay.h"
#include "Achievements/MilestoneLedger.h"
#include "Foundation/JsonCoding.h"
#include "Foundation/TimeZone.h"
#include "TimeFixtures.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace milestoneLedgerTests {

using testing::at;

const TimeZone utc = TimeZone::utc();

// The three counts stand for pushes, pull requests and research, in that order.
MilestoneCounts pushes(int64_t count) { return MilestoneCounts(count, 0, 0); }

// 04:30 UTC less five hours is 23:30 on the day before, so the milestone is filed under 9 March.
// The zone affects only the day key: the session's time and `since` keep the instant itself.
TEST(MilestoneLedger, FilesUnderTheLocalDayOfTheZone) {
  MilestoneLedger ledger;
  const auto fiveBehind = TimeZone::fixed(-5 * 3600);
  ledger.record(Milestone::codePushed, at("2024-03-10T04:30:00Z"), AgentKind::codex, "shop", "codex:t9", *fiveBehind);
  EXPECT_EQ(ledger.days.size(), 1u);
  EXPECT_EQ(ledger.days.at("2024-03-09"), pushes(1));
  EXPECT_EQ(ledger.agents.at("codex"), pushes(1));
  EXPECT_EQ(ledger.projects.at("shop"), pushes(1));
  EXPECT_EQ(ledger.sessions.at("codex:t9"), (MilestoneLedger::SessionEarnings{pushes(1), at("2024-03-10T04:30:00Z")}));
  EXPECT_EQ(ledger.since, at("2024-03-10T04:30:00Z"));
  EXPECT_EQ(ledger.total(), 1);
}

// A missing agent is counted under "none". A missing project and an empty one share the key "", so
// both recordings meet there. A missing or empty session id gets no entry, as it would lump
// unrelated work together as one session.
TEST(MilestoneLedger, UnknownAgentProjectAndSessionHaveTheirOwnKeys) {
  MilestoneLedger ledger;
  const Time t = at("2024-03-05T10:00:00Z");
  ledger.record(Milestone::researchPerformed, t, std::nullopt, std::nullopt, std::nullopt, utc);
  ledger.record(Milestone::pullRequestOpened, t + 1, std::nullopt, "", "", utc);
  EXPECT_EQ(ledger.agents.at("none"), MilestoneCounts(0, 1, 1));
  EXPECT_EQ(ledger.projects.at(""), MilestoneCounts(0, 1, 1));
  EXPECT_TRUE(ledger.sessions.empty());
  EXPECT_EQ(ledger.days.at("2024-03-05"), MilestoneCounts(0, 1, 1));
  // `since` is set once, by the first recording.
  EXPECT_EQ(ledger.since, t);
}

// The later call carries the earlier time: it raises the count to 2 but does not move the
// session's time back. Sessions are trimmed by that time, so moving it back could drop a recently
// active session too early.
TEST(MilestoneLedger, OutOfOrderEarningKeepsTheLatestTime) {
  MilestoneLedger ledger;
  ledger.record(Milestone::codePushed, at("2024-03-05T10:00:00Z"), AgentKind::claudeCode, "a", "claude-code:s", utc);
  ledger.record(Milestone::codePushed, at("2024-03-05T09:00:00Z"), AgentKind::claudeCode, "a", "claude-code:s", utc);
  EXPECT_EQ(ledger.sessions.at("claude-code:s"), (MilestoneLedger::SessionEarnings{pushes(2), at("2024-03-05T10:00:00Z")}));
}

// 730 kept days: the oldest key goes; a day already kept removes nothing; a
// new day older than every kept one is removed again at once.
TEST(MilestoneLedger, TrimsToTheNewestSevenHundredThirtyDays) {
  MilestoneLedger ledger;
  const LocalDay first{2022, 1, 1};
  const Time firstNoon = *first.noonUTC();
  // Fills the day table exactly to its limit, with one push on each day, so nothing has been
  // trimmed yet.
  for (int i = 0; i < 730; ++i) {
    ledger.record(Milestone::codePushed, firstNoon + i * 86400.0, AgentKind::codex, "p", std::nullopt, utc);
  }
  ASSERT_EQ(ledger.days.size(), 730u);
  EXPECT_EQ(ledger.days.begin()->first, "2022-01-01");

  // The 731st day pushes out the first. Keys are padded year-month-day texts, so the smallest key
  // in the map is also the oldest day.
  ledger.record(Milestone::codePushed, firstNoon + 730 * 86400.0, AgentKind::codex, "p", std::nullopt, utc);
  EXPECT_EQ(ledger.days.size(), 730u);
  EXPECT_EQ(ledger.days.begin()->first, "2022-01-02");
  EXPECT_EQ(ledger.days.rbegin()->first, first.adding(730).key());

  // Day 100 is already in the table: its count rises to 2, the size stays the same, and no other
  // day has to go.
  ledger.record(Milestone::codePushed, firstNoon + 100 * 86400.0, AgentKind::codex, "p", std::nullopt, utc);
  EXPECT_EQ(ledger.days.size(), 730u);
  EXPECT_EQ(ledger.days.begin()->first, "2022-01-02");
  EXPECT_EQ(ledger.days.at(first.adding(100).key()), pushes(2));

  // The day before the first one arrives at a full table. It is the smallest key itself, so it is
  // the one that goes, and its push is missing from the total.
  ledger.record(Milestone::codePushed, firstNoon - 86400.0, AgentKind::codex, "p", std::nullopt, utc);
  EXPECT_EQ(ledger.days.size(), 730u);
  EXPECT_FALSE(ledger.days.contains("2021-12-31"));
  // The agent and project tables are never trimmed.
  EXPECT_EQ(ledger.agents.at("codex"), pushes(733));
  // 730 + 1 + 1 + 1 recordings make 733 here. The total is 731, because the pushes of 2022-01-01
  // and 2021-12-31 left together with their days.
  EXPECT_EQ(ledger.projects.at("p"), pushes(733));
  EXPECT_EQ(ledger.total(), 731);
}

// The session table holds 500 entries, and the one whose last earning is oldest goes first. At
// equal times the smaller id goes, so the outcome does not hang on chance.
TEST(MilestoneLedger, TrimsToTheFiveHundredSessionsThatEarnedLast) {
  MilestoneLedger ledger;
  const Time t = at("2024-03-05T10:00:00Z");
  // Padding the number to three digits makes the text order of the ids the same as their number
  // order, which the tie between sessions 0 and 1 relies on.
  const auto id = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "codex:s%03d", i);
    return std::string(text);
  };
  // Sessions 0 and 1 earn at the same, oldest time.
  for (int i = 0; i < 500; ++i) {
    ledger.record(Milestone::codePushed, t + (i < 2 ? 0 : i), AgentKind::codex, std::nullopt, id(i), utc);
  }
  ASSERT_EQ(ledger.sessions.size(), 500u);
  // This is session number 501, so one has to go. Sessions 0 and 1 share the oldest time `t`, and
  // "codex:s000" is the smaller id.
  ledger.record(Milestone::codePushed, t + 1000, AgentKind::codex, std::nullopt, id(500), utc);
  EXPECT_EQ(ledger.sessions.size(), 500u);
  EXPECT_FALSE(ledger.sessions.contains(id(0)));  // the smaller id of the two oldest
  EXPECT_TRUE(ledger.sessions.contains(id(1)));
  EXPECT_TRUE(ledger.sessions.contains(id(500)));

  // A new session that is itself the oldest is the one removed; the other
  // tables keep its milestone.
  ledger.record(Milestone::codePushed, t - 10, AgentKind::codex, "late", id(501), utc);
  EXPECT_EQ(ledger.sessions.size(), 500u);
  EXPECT_FALSE(ledger.sessions.contains(id(501)));
  EXPECT_TRUE(ledger.sessions.contains(id(1)));
  EXPECT_EQ(ledger.projects.at("late"), pushes(1));
  // 500 + 1 + 1 pushes: the agent table also keeps those of the two sessions that were dropped.
  EXPECT_EQ(ledger.agents.at("codex"), pushes(502));
}

// The name after "#" gives the milestone, the text before the first colon the agent, and the first
// two parts together the session. "merged" is no known milestone, so that entry is skipped
// entirely and four ids make a total of 3. The "hook" id names no agent, so it counts under "none"
// and has no session.
TEST(MilestoneLedger, SeedsFromCountedMilestoneIDs) {
  const Time t = at("2024-03-05T10:00:00Z");
  const std::map<std::string, Time, std::less<>> counted{
      {"claude-code:abc:1#codePushed", t},
      {"codex:t9:x#pullRequestOpened", t + 60},
      {"hook:z#researchPerformed", t + 120},
      {"cursor:q:1#merged", t + 180},
  };
  const MilestoneLedger ledger = MilestoneLedger::seeded(counted, utc);
  EXPECT_EQ(ledger.total(), 3);
  EXPECT_EQ(ledger.days.at("2024-03-05"), MilestoneCounts(1, 1, 1));
  EXPECT_EQ(ledger.agents.size(), 3u);
  // The table key is the agent's raw value, "claudeCode", and not the "claude-code" prefix used in
  // the ids.
  EXPECT_EQ(ledger.agents.at("claudeCode"), pushes(1));
  EXPECT_EQ(ledger.agents.at("codex"), MilestoneCounts(0, 1, 0));
  EXPECT_EQ(ledger.agents.at("none"), MilestoneCounts(0, 0, 1));
  EXPECT_EQ(ledger.sessions.size(), 2u);
  EXPECT_EQ(ledger.sessions.at("claude-code:abc"), (MilestoneLedger::SessionEarnings{pushes(1), t}));
  EXPECT_EQ(ledger.sessions.at("codex:t9"), (MilestoneLedger::SessionEarnings{MilestoneCounts(0, 1, 0), t + 60}));
  // Ids say nothing about projects, so that table stays empty and does not even get the "" key
  // that `record` would use. `since` also stays unset, as only `record` sets it.
  EXPECT_FALSE(ledger.since.has_value());
  EXPECT_TRUE(ledger.projects.empty());
}

// Seeding runs oldest first and trims after each entry: a session trimmed
// away and met again later starts afresh.
TEST(MilestoneLedger, SeedingTrimsAfterEveryEntry) {
  // With room for two sessions, the order by time is a, b, c, a. When c arrives, a is the oldest
  // and is dropped; its second push starts a new entry with count 1 and in turn drops b. Trimming
  // only at the end, or following the map's key order, where both entries of a come first, would
  // leave a with 2.
  const Time t = at("2024-03-05T10:00:00Z");
  std::map<std::string, Time, std::less<>> counted{{"codex:a:1#codePushed", t}, {"codex:a:2#codePushed", t + 20}};
  counted.emplace("codex:b:1#codePushed", t + 10);
  counted.emplace("codex:c:1#codePushed", t + 11);
  const MilestoneLedger ledger = MilestoneLedger::seeded(counted, utc, {730, 2});
  EXPECT_EQ(ledger.sessions.size(), 2u);
  EXPECT_EQ(ledger.sessions.at("codex:a"), (MilestoneLedger::SessionEarnings{pushes(1), t + 20}));
  EXPECT_EQ(ledger.sessions.at("codex:c"), (MilestoneLedger::SessionEarnings{pushes(1), t + 11}));
}

// Seeding is only for a state that has no ledger yet.
TEST(MilestoneLedger, CurrentIsTheStoredLedgerOrASeededOne) {
  VessamireState state;
  state.countedMilestones.emplace("codex:t9:x#codePushed", at("2024-03-05T10:00:00Z"));
  const MilestoneLedger seeded = MilestoneLedger::current(state, utc);
  EXPECT_EQ(seeded, MilestoneLedger::seeded(state.countedMilestones, utc));
  EXPECT_EQ(seeded.total(), 1);

  // The stored ledger has no counts at all, while the state still lists a counted milestone. It is
  // returned as it is: nothing is merged in, or pushes already recorded could be counted twice.
  MilestoneLedger stored;
  stored.since = 5;
  state.ledger = stored;
  EXPECT_EQ(MilestoneLedger::current(state, utc), stored);
}

// The milestone is what follows the last "#", and it must be a known name. A session id needs a
// known agent, a middle part that is not empty, and a third part after a second colon, which is
// then cut off. The agent needs only its prefix, so "claude-code::x" has an agent but no session.
TEST(ActivityOrigin, ReadsMilestoneAgentAndSessionFromIDs) {
  EXPECT_EQ(ActivityOrigin::milestone("a#b#codePushed"), Milestone::codePushed);
  EXPECT_EQ(ActivityOrigin::milestone("a#codePushed#b"), std::nullopt);
  EXPECT_EQ(ActivityOrigin::milestone("codePushed"), std::nullopt);
  EXPECT_EQ(ActivityOrigin::milestone("x#researchPerformed"), Milestone::researchPerformed);
  EXPECT_EQ(ActivityOrigin::sessionID("claude-code:abc#codePushed"), std::nullopt);
  EXPECT_EQ(ActivityOrigin::sessionID("claude-code::x"), std::nullopt);
  EXPECT_EQ(ActivityOrigin::sessionID("claude-code:abc:7#codePushed"), "claude-code:abc");
  EXPECT_EQ(ActivityOrigin::sessionID("hook:abc:7"), std::nullopt);
  EXPECT_EQ(ActivityOrigin::agent("claude-code::x"), AgentKind::claudeCode);
  EXPECT_EQ(ActivityOrigin::agent("grok-bot:1:2"), AgentKind::grokBot);
  EXPECT_EQ(ActivityOrigin::agent("pi:1"), AgentKind::pi);
  EXPECT_EQ(ActivityOrigin::agent("hook:z"), std::nullopt);
}

// Reading and writing differ here: missing tables read as empty, but the written form always has
// all four. `since` is left out when it is not set.
TEST(MilestoneLedgerJson, EmptyLedgerBytes) {
  const auto read = json::decode<MilestoneLedger>(Json::object());
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(*read, MilestoneLedger{});
  EXPECT_EQ(json::write(json::encode(MilestoneLedger{})), R"({"agents":{},"days":{},"projects":{},"sessions":{}})");
}

// The second recording has no agent, project or session, so it shows up under "none" and "" and
// adds no session. Both fall on the same day and share one entry there. Zero counts are written
// out, keys are sorted, and `since` keeps the half second of the first recording.
TEST(MilestoneLedgerJson, RoundTripsARecordedLedger) {
  MilestoneLedger ledger;
  ledger.record(Milestone::codePushed, 731000000.5, AgentKind::pi, "shop", "pi:s", utc);
  ledger.record(Milestone::researchPerformed, 731003600, std::nullopt, std::nullopt, std::nullopt, utc);
  const std::string text = json::write(json::encode(ledger));
  EXPECT_EQ(text,
            R"({"agents":{"none":{"codePushed":0,"pullRequestOpened":0,"researchPerformed":1},)"
            R"("pi":{"codePushed":1,"pullRequestOpened":0,"researchPerformed":0}},)"
            R"("days":{"2024-03-01":{"codePushed":1,"pullRequestOpened":0,"researchPerformed":1}},)"
            R"("projects":{"":{"codePushed":0,"pullRequestOpened":0,"researchPerformed":1},)"
            R"("shop":{"codePushed":1,"pullRequestOpened":0,"researchPerformed":0}},)"
            R"("sessions":{"pi:s":{"counts":{"codePushed":1,"pullRequestOpened":0,"researchPerformed":0},)"
            R"("lastEarnedAt":731000000.5}},"since":731000000.5})");
  const auto read = json::decode<MilestoneLedger>(*json::parse(text));
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(*read, ledger);
}

// A null counts as a missing key, both for the tables and for `since`. A wrong type does not: one
// bad entry fails the whole ledger and is not skipped, and a session needs both its counts and its
// time.
TEST(MilestoneLedgerJson, NullTablesAreEmptyAndWrongFormsFail) {
  const auto nulls = json::decode<MilestoneLedger>(*json::parse(R"({"since":null,"days":null,"sessions":null})"));
  ASSERT_TRUE(nulls.hasValue());
  EXPECT_EQ(*nulls, MilestoneLedger{});
  for (const char* text : {
           R"({"days":[]})",
           R"({"agents":{"codex":{"codePushed":"1"}}})",
           R"({"sessions":{"codex:a":{"counts":{}}}})",
           R"({"sessions":{"codex:a":{"lastEarnedAt":1}}})",
           R"({"since":"yesterday"})",
           R"([])",
       }) {
    EXPECT_FALSE(json::decode<MilestoneLedger>(*json::parse(text)).hasValue()) << text;
  }
}

}  // namespace milestoneLedgerTests
}  // namespace
}  // namespace vessamire
