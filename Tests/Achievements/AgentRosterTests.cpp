/*
 * Tests the table of agent sessions that the `AgentRoster` constructor builds in one go from the
 * sessions, their milestone counts, the current time, a filter and a sort. A row's status is
 * worked out from the session's own status and the age of its last activity. The filter decides
 * which rows remain, while the counts beside it look past part of that filter;
 * `agentsMissingLiveReporting` then answers from the finished table. The sessions come from the
 * `session` helper, which sets their times relative to one fixed instant, so no result depends on
 * the clock.
 */
#include <gtest/gtest.h>

#include "Achievements/AgentRoster.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentRosterTests {

using Status = AgentPanelStatus;
using Sort = AgentRoster::Sort;
using Filter = AgentRoster::Filter;

// Ages are subtracted from this fixed instant, which lets the tests stand exactly on a threshold,
// such as 600 seconds, and just below it.
const Time now = 750000000;

// Used both for building a waiting session and for the expected row, so the comparison of whole
// rows includes the question's parts and choices.
AgentQuestion question() {
  AgentQuestion asked;
  asked.parts.push_back({std::nullopt, "Deploy now?", {{"Yes", std::nullopt}, {"No", std::nullopt}}});
  return asked;
}

// `age` is the number of seconds between the last activity and `now`. A negative age puts the
// activity in the future, and a NaN age makes its time NaN as well. The start stays two hours back
// whatever the age.
AgentSession session(std::string id, AgentKind kind, SessionStatus status, double age,
                     std::optional<std::string> directory = std::nullopt) {
  AgentSession made;
  made.id = std::move(id);
  made.kind = kind;
  made.status = status;
  made.workingDirectory = std::move(directory);
  made.startedAt = now - 7200;
  made.lastActivityAt = now - age;
  // Only a session whose own status is waiting gets a question. It keeps it however old it is,
  // which lets the threshold test check that the row drops the question by itself.
  if (status == SessionStatus::waitingForUser) made.question = question();
  return made;
}

// No session id is found in this map, so rows built with it carry zero counts.
const std::map<std::string, MilestoneCounts, std::less<>> noEarnings;

// Gives the row ids in table order, so one comparison checks both which rows passed the filter and
// how they were sorted.
std::vector<std::string> ids(const AgentRoster& table) {
  std::vector<std::string> result;
  for (const auto& row : table.rows) result.push_back(row.id);
  return result;
}

// The limits are exclusive: 599.9 seconds still count as working, 600 do not. A working session
// turns idle at 600 seconds and leaves the island at 3600; a waiting one turns idle and leaves at
// 3600 in one step; an ended one stays ended and leaves at 120. Activity in the future counts as
// fresh. Comparisons with NaN are false, so an unknown age has to end up on the old side: not
// listed, and idle unless the session has ended.
TEST(AgentRosterStatus, ThresholdBoundaries) {
  struct Case {
    SessionStatus own;
    double age;
    Status status;
    bool listed;
  };
  const Case cases[] = {
      {SessionStatus::working, 599.9, Status::working, true},
      {SessionStatus::working, 600, Status::idle, true},
      {SessionStatus::working, 3599.9, Status::idle, true},
      {SessionStatus::working, 3600, Status::idle, false},
      {SessionStatus::working, -50, Status::working, true},
      {SessionStatus::ended, 119, Status::ended, true},
      {SessionStatus::ended, 120, Status::ended, false},
      {SessionStatus::ended, 99999, Status::ended, false},
      {SessionStatus::waitingForUser, 3599, Status::waiting, true},
      {SessionStatus::waitingForUser, 3600, Status::idle, false},
      {SessionStatus::waitingForUser, -50, Status::waiting, true},
      {SessionStatus::idle, 3599, Status::idle, true},
      {SessionStatus::idle, 3600, Status::idle, false},
      {SessionStatus::idle, -50, Status::idle, true},
      {SessionStatus::working, std::numeric_limits<double>::quiet_NaN(), Status::idle, false},
      {SessionStatus::ended, std::numeric_limits<double>::quiet_NaN(), Status::ended, false},
  };
  for (const Case& c : cases) {
    const AgentSession one = session("codex:a", AgentKind::codex, c.own, c.age);
    EXPECT_EQ(AgentRoster::status(one, now), (AgentRoster::RowStatus{c.status, c.listed}))
        << rawValue(c.own) << " " << c.age;
    // The same case goes through the table as well. A session that is no longer listed in the
    // island still has its row; only the flag on it changes.
    const AgentRoster table({one}, noEarnings, now);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].status, c.status);
    EXPECT_EQ(table.rows[0].isListedInIsland, c.listed);
    // The question follows the derived status, not the session's own: at 3600 seconds a waiting
    // session has become idle, and its row shows no question although the session still holds one.
    EXPECT_EQ(table.rows[0].question.has_value(), c.status == Status::waiting);
  }
}

// With no sessions there are no agents to name either, whichever set of reporting agents is passed
// in.
TEST(AgentRoster, NoSessionsGiveAnEmptyTable) {
  const AgentRoster table({}, noEarnings, now);
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.total, 0);
  EXPECT_TRUE(table.statusCounts.empty());
  EXPECT_TRUE(table.agentCounts.empty());
  EXPECT_TRUE(table.kinds.empty());
  EXPECT_TRUE(table.agentsMissingLiveReporting({}).empty());
  EXPECT_TRUE(table.agentsMissingLiveReporting({AgentKind::codex}).empty());
}

// One row with everything filled in is compared as a whole; a second one with empty texts shows
// what is left out. The project is the last part of the working directory, so "/home/me/src/lumen"
// gives "lumen".
TEST(AgentRoster, RowsCarryTheSessionsFields) {
  AgentSession full = session("claude-code:x", AgentKind::claudeCode, SessionStatus::waitingForUser, 42,
                              "/home/me/src/lumen");
  full.title = "Fix the build";
  full.lastActivitySummary = "Ran tests";
  // Empty strings for directory, title and summary become missing values in the row, so a display
  // has just one form of "nothing" to deal with.
  AgentSession bare = session("codex:y", AgentKind::codex, SessionStatus::working, 2, "");
  bare.title = "";
  bare.lastActivitySummary = "";
  // Earnings are looked up by session id. The Codex session has no entry and gets zero counts, not
  // a missing value.
  const std::map<std::string, MilestoneCounts, std::less<>> earnings = {{"claude-code:x", MilestoneCounts(2, 1, 0)}};
  const AgentRoster table({full, bare}, earnings, now);
  ASSERT_EQ(table.rows.size(), 2u);
  const AgentRoster::Row expectedFull{"claude-code:x", AgentKind::claudeCode, "lumen", "Fix the build",
                                      Status::waiting, true, "Ran tests", now - 7200, now - 42, "42s",
                                      MilestoneCounts(2, 1, 0), question()};
  // The waiting session comes first although its activity is 42 seconds old and the other's only
  // 2.
  EXPECT_EQ(table.rows[0], expectedFull);
  const AgentRoster::Row& row = table.rows[1];
  EXPECT_EQ(row.project, std::nullopt);
  EXPECT_EQ(row.title, std::nullopt);
  EXPECT_EQ(row.detail, std::nullopt);
  // An age of 2 seconds reads "now", while the 42 seconds above read "42s".
  EXPECT_EQ(row.relativeTime, "now");
  EXPECT_EQ(row.earned, MilestoneCounts::zero);
  EXPECT_EQ(table.total, 2);

  // 5000 minutes are about 3.47 days and are cut to "3d". The root directory has no last part, so
  // it gives no project.
  const AgentRoster slash({session("pi:z", AgentKind::pi, SessionStatus::idle, 5000 * 60.0, "/")}, noEarnings, now);
  EXPECT_EQ(slash.rows[0].project, std::nullopt);
  EXPECT_EQ(slash.rows[0].relativeTime, "3d");
}

// Each group of counts ignores its own choice and obeys the other one, so it shows what picking
// another value there would give. The status counts cover the three Codex sessions, whatever their
// status; the agent counts cover the three waiting sessions, whatever their agent. The total
// ignores both choices and stays at 6.
TEST(AgentRoster, EachFacetCountsUnderTheOtherChoice) {
  const std::vector<AgentSession> sessions = {
      session("codex:1", AgentKind::codex, SessionStatus::waitingForUser, 10),
      session("codex:2", AgentKind::codex, SessionStatus::working, 10),
      session("codex:3", AgentKind::codex, SessionStatus::ended, 10),
      session("claude-code:4", AgentKind::claudeCode, SessionStatus::waitingForUser, 20),
      session("pi:5", AgentKind::pi, SessionStatus::waitingForUser, 30),
      session("pi:6", AgentKind::pi, SessionStatus::idle, 30),
  };
  const Filter filter{{Status::waiting}, AgentKind::codex};
  const AgentRoster table(sessions, noEarnings, now, filter);
  EXPECT_EQ(ids(table), std::vector<std::string>{"codex:1"});
  // A status that no counted session has gets no entry at all: there is no idle key with a 0, so
  // readers must allow for its absence.
  EXPECT_EQ(table.statusCounts, (std::map<Status, int64_t>{{Status::waiting, 1}, {Status::working, 1}, {Status::ended, 1}}));
  EXPECT_EQ(table.agentCounts,
            (std::map<AgentKind, int64_t>{{AgentKind::claudeCode, 1}, {AgentKind::codex, 1}, {AgentKind::pi, 1}}));
  EXPECT_EQ(table.kinds, std::set<AgentKind>{AgentKind::codex});
  EXPECT_EQ(table.total, 6);
  EXPECT_EQ(table.filter, filter);

  // Neither session is from the chosen agent. `kinds` holds agents that are present under the
  // choice, so it is empty here and does not repeat the chosen agent.
  const AgentRoster noCodex({sessions[3], sessions[4]}, noEarnings, now, filter);
  EXPECT_TRUE(noCodex.kinds.empty());
  EXPECT_TRUE(noCodex.rows.empty());

  // With nothing chosen, the rows, the kinds and the status counts cover all six sessions.
  const AgentRoster everything(sessions, noEarnings, now, Filter::all());
  EXPECT_EQ(everything.rows.size(), 6u);
  EXPECT_EQ(everything.kinds, (std::set<AgentKind>{AgentKind::claudeCode, AgentKind::codex, AgentKind::pi}));
  EXPECT_EQ(everything.statusCounts, (std::map<Status, int64_t>{
                                         {Status::waiting, 3}, {Status::working, 1}, {Status::idle, 1}, {Status::ended, 1}}));
}

// By status the order is waiting, working, idle, ended, and within one status the newest activity
// comes first: d at 20 seconds stands before b, f, g and h at 30, which then follow their ids. By
// last activity the status plays no part, so the ended session e, at 10 seconds, comes second and
// the waiting c, at 50, comes last.
TEST(AgentRoster, SortsByStatusActivityOrProject) {
  const std::vector<AgentSession> sessions = {
      session("a", AgentKind::codex, SessionStatus::idle, 10, "/w/beta"),
      session("b", AgentKind::codex, SessionStatus::working, 30, "/w/Alpha"),
      session("c", AgentKind::codex, SessionStatus::waitingForUser, 50, "/w/alpha"),
      session("d", AgentKind::codex, SessionStatus::working, 20, "/"),
      session("e", AgentKind::codex, SessionStatus::ended, 10, ""),
      session("f", AgentKind::codex, SessionStatus::working, 30, "/w/\xC3\x89t\xC3\xA9"),  // "Été", composed
      session("g", AgentKind::codex, SessionStatus::working, 30, "/w/e\xCC\x81te\xCC\x81"),  // "été", decomposed
      session("h", AgentKind::codex, SessionStatus::working, 30, "/w/zeta"),
  };
  struct Case {
    Sort sort;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {Sort::status, {"c", "d", "b", "f", "g", "h", "a", "e"}},
      {Sort::lastActivity, {"a", "e", "d", "b", "f", "g", "h", "c"}},
      // alpha/Alpha equal: newest first; beta; été in either encoding after
      // "z" in code-point order, tied by time then id; no project last.
      {Sort::project, {"b", "c", "a", "h", "f", "g", "e", "d"}},
  };
  // The project order needs names with case folded and accents composed before they are compared.
  // Taken byte by byte, the decomposed name of g would begin with a plain "e" and land before
  // "zeta", apart from f.
  for (const Case& c : cases) {
    EXPECT_EQ(ids(AgentRoster(sessions, noEarnings, now, Filter::all(), c.sort)), c.order) << rawValue(c.sort);
  }
}

// No chosen status gives no label, one gives its own wording, and from two on only their number is
// shown.
TEST(AgentRosterFilter, StatusLabels) {
  EXPECT_EQ(Filter{}.statusLabel(), std::nullopt);
  struct Case {
    std::set<Status> statuses;
    const char* label;
  };
  const Case cases[] = {
      {{Status::waiting}, "Needs you"},
      {{Status::working}, "Working"},
      {{Status::idle}, "Idle"},
      {{Status::ended}, "Ended"},
      {{Status::waiting, Status::ended}, "2 statuses"},
      {{Status::waiting, Status::idle, Status::ended}, "3 statuses"},
  };
  for (const Case& c : cases) EXPECT_EQ((Filter{c.statuses, std::nullopt}.statusLabel()), c.label);
  // An empty status set means no restriction, not that nothing matches: this same filter lets all
  // six sessions through in the facet test.
  EXPECT_EQ(Filter::all(), (Filter{{}, std::nullopt}));
}

// Labels are wording for people, while raw values are identifiers and match case-sensitively, so a
// label can change without affecting values read by name. The order of the cases is fixed here
// too.
TEST(AgentRosterSort, LabelsAndRawValues) {
  EXPECT_EQ(AgentRoster::label(Sort::status), "Status");
  EXPECT_EQ(AgentRoster::label(Sort::lastActivity), "Last activity");
  EXPECT_EQ(AgentRoster::label(Sort::project), "Project");
  EXPECT_EQ(allCases<Sort>(), (std::array<Sort, 3>{Sort::status, Sort::lastActivity, Sort::project}));
  EXPECT_EQ(enumFromRaw<Sort>("lastActivity"), Sort::lastActivity);
  EXPECT_EQ(enumFromRaw<Sort>("LastActivity"), std::nullopt);
}

// The argument is the set of agents that do report live. Others are named only if the filter
// includes waiting and the table has no rows, which is when an empty list could be mistaken for
// "nobody is waiting".
TEST(AgentRoster, NamesAgentsThatCannotReportWaiting) {
  const std::vector<AgentSession> sessions = {
      session("claude-code:1", AgentKind::claudeCode, SessionStatus::working, 10),
      session("claude-code:2", AgentKind::claudeCode, SessionStatus::idle, 10),
      session("pi:3", AgentKind::pi, SessionStatus::working, 10),
  };
  const std::set<AgentKind> codexOnly = {AgentKind::codex};
  const std::set<AgentKind> both = {AgentKind::claudeCode, AgentKind::codex};
  // Claude Code has two sessions but is named once. Pi has a session too and is left out, although
  // it is not in the reporting set either.
  const AgentRoster waiting(sessions, noEarnings, now, {{Status::waiting}, std::nullopt});
  EXPECT_EQ(waiting.agentsMissingLiveReporting(codexOnly), std::vector<AgentKind>{AgentKind::claudeCode});
  EXPECT_TRUE(waiting.agentsMissingLiveReporting(both).empty());

  // This table is empty as well, but the filter does not ask for waiting sessions, so there is
  // nothing to explain.
  const AgentRoster endedOnly(sessions, noEarnings, now, {{Status::ended}, std::nullopt});
  EXPECT_TRUE(endedOnly.rows.empty());
  EXPECT_TRUE(endedOnly.agentsMissingLiveReporting(codexOnly).empty());

  // The added Codex session has ended and so matches neither filter below. It still makes Codex
  // one of the agents present, because `kinds` follows the agent choice and not the status choice.
  std::vector<AgentSession> withCodex = sessions;
  withCodex.push_back(session("codex:4", AgentKind::codex, SessionStatus::ended, 10));
  const AgentRoster piOnly(withCodex, noEarnings, now, {{Status::waiting, Status::idle}, AgentKind::pi});
  EXPECT_TRUE(piOnly.rows.empty());
  EXPECT_TRUE(piOnly.agentsMissingLiveReporting({}).empty());  // only Pi in kinds

  const AgentRoster allWaiting(withCodex, noEarnings, now, {{Status::waiting}, std::nullopt});
  EXPECT_EQ(allWaiting.agentsMissingLiveReporting({}), (std::vector<AgentKind>{AgentKind::claudeCode, AgentKind::codex}));

  // As soon as there are rows no agent is named, even with an empty reporting set.
  const AgentRoster someRows(sessions, noEarnings, now, Filter::all());
  EXPECT_TRUE(someRows.agentsMissingLiveReporting({}).empty());
}

}  // namespace agentRosterTests
}  // namespace
}  // namespace vessamire

namespace vessamire {
namespace {
namespace agentRosterTests {

// Both sessions have the same id, status and activity time, so no sort key separates them and the
// input order has to survive. That takes a stable sort; std::sort gives no such promise. Running
// both input orders shows that the kind does not act as a hidden tie-breaker.
TEST(AgentRoster, RowsTheSortCannotTellApartKeepTheirOrder) {
  AgentSession first = session("same", AgentKind::codex, SessionStatus::working, 10, "/w/one");
  AgentSession second = session("same", AgentKind::pi, SessionStatus::working, 10, "/w/two");
  for (const Sort sort : allCases<Sort>()) {
    if (sort == Sort::project) continue;  // the projects differ
    const AgentRoster forward({first, second}, noEarnings, now, Filter::all(), sort);
    EXPECT_EQ(forward.rows[0].kind, AgentKind::codex);
    const AgentRoster backward({second, first}, noEarnings, now, Filter::all(), sort);
    EXPECT_EQ(backward.rows[0].kind, AgentKind::pi);
  }
}

}  // namespace agentRosterTests
}  // namespace
}  // namespace vessamire
