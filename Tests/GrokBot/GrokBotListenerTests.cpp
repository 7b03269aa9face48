/*
 * Runs a GrokBotListener over a directory of roster and replica files and compares, poll by poll,
 * the activities it reports. Two clocks are at work: the time given to poll() decides recency and
 * quiet periods, while the files' clock decides whether a file that failed to parse is fresh
 * enough to be read again. The polls of a test build on each other, because the listener answers
 * only with what is new since the previous poll. Expected IDs join the session ID with "start", a
 * numbered update, an entry's key, or that key plus ":turn" or ":resumed".
 */
#include <gtest/gtest.h>

#include "Foundation/Time.h"
#include "GrokBotFiles.h"
#include "Listeners/GrokBotListener.h"
#include "Listeners/GrokBotReplica.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace grokBotListenerTests {

using namespace testing::grokbot;
using Activities = std::vector<AgentActivity>;

constexpr int64_t t0 = 1'800'000'000'000;  // milliseconds since 1970
// In seconds (six hours), unlike the millisecond stamps around it, so it needs a factor of 1000
// before the two are mixed.
constexpr double recentWindow = 21600;

Time at(int64_t milliseconds) { return TimeBase::fromUnixMilliseconds(static_cast<double>(milliseconds)); }

AgentEvent started(const std::string& title) { return events::SessionStarted{AgentKind::grokBot, std::nullopt, title}; }
AgentEvent prompt() { return events::PromptSubmitted{""}; }
AgentEvent waiting() { return events::WaitingForUser{"Permission request", std::nullopt}; }
AgentEvent completed() { return events::TurnCompleted{}; }
AgentEvent ended() { return events::SessionEnded{}; }

// The time is that of the entry or roster line behind the activity, not that of the poll that
// finds it.
AgentActivity activity(const std::string& agentID, const std::string& suffix, int64_t milliseconds, AgentEvent event) {
  const std::string session = "grok-bot:" + agentID;
  return {session + ":" + suffix, session, at(milliseconds), std::move(event)};
}

class GrokBotListenerTest : public ::testing::Test {
 protected:
  Activities pollAt(int64_t milliseconds) { return listener.poll(at(milliseconds)); }
  AgentActivity of(const std::string& suffix, int64_t milliseconds, AgentEvent event) {
    return activity("agent1", suffix, milliseconds, std::move(event));
  }

  // Declared before the listener because members are built in declaration order and the listener's
  // initializer needs the path and the clock.
  Persistence files;
  GrokBotListener listener{files.path(), recentWindow, GrokBotListener::Timing::standard.settlePeriod,
                           files.clockFunction()};
};

// With no replica to read, the roster's t0 becomes the start time although the poll comes a second
// later. No turn was opened, so even 100 s of silence completes nothing.
TEST_F(GrokBotListenerTest, FirstPassWithoutReplicaStartsAtTheRosterTime) {
  files.writeRoster({{"agent1", "Agent One", t0}});
  EXPECT_EQ(pollAt(t0 + 1000), Activities{of("start", t0, started("Agent One"))});
  EXPECT_EQ(pollAt(t0 + 100'000), Activities{});
  EXPECT_EQ(listener.replicaReadCount(), 0);
}

TEST_F(GrokBotListenerTest, OnlyRecentAgentsWithValidIDsGetSessions) {
  const int64_t window = static_cast<int64_t>(recentWindow * 1000);
  files.writeRoster({
      {"old1", "Old", t0 - window},               // exactly the window: too old
      {"group1", "Group", t0, /*isGroup=*/true},
      {"bad.id", "Bad", t0},
      {"fresh", "Fresh", t0 - window + 1},
  });
  // An age of the window less 1 ms still counts as recent, while exactly the window does not. The
  // group and the ID with a dot are dropped although their times are current.
  EXPECT_EQ(pollAt(t0), Activities{activity("fresh", "start", t0 - window + 1, started("Fresh"))});

  // Once the old agent's time becomes recent it gets a session, and keeps
  // being stepped after its time turns old again.
  files.writeRoster({{"old1", "Old", t0 + 1000}, {"group1", "Group", t0 + 1000, true}, {"fresh", "Fresh", t0 - window + 1}});
  // By now "fresh" is older than the window too, yet it is not ended: the window decides who gets
  // a session, not who keeps one. The group stays out even with a newer time.
  EXPECT_EQ(pollAt(t0 + 2000), Activities{activity("old1", "start", t0 + 1000, started("Old"))});
  files.writeRoster({{"old1", "Old", t0 - window}, {"fresh", "Fresh", t0 - window + 1}});
  files.writeReplica("old1", {{"p1", 1, t0 + 5000, Kind::user}});
  EXPECT_EQ(pollAt(t0 + 6000), Activities{activity("old1", "p1", t0 + 5000, prompt())});
}

TEST_F(GrokBotListenerTest, PromptAndOutputSettleAfterTheQuietPeriod) {
  // The roster carries the later time t2, but the session is expected to start at t1, the time of
  // the first replica entry.
  const int64_t t1 = t0, t2 = t0 + 5000;
  files.writeRoster({{"agent1", "Agent One", t2}});
  files.writeReplica("agent1", {{"A", 1, t1, Kind::user}, {"B", 2, t2, Kind::assistant}});
  EXPECT_EQ(pollAt(t2 + 1000), (Activities{of("start", t1, started("Agent One")), of("A", t1, prompt())}));
  // The quiet period runs from the last output at t2, so 44,999 ms is one short of the 45 s
  // needed. The completion then carries t2, not the poll's time.
  EXPECT_EQ(pollAt(t2 + 44'999), Activities{});
  EXPECT_EQ(pollAt(t2 + 45'000), Activities{of("A:turn", t2, completed())});
  EXPECT_EQ(pollAt(t2 + 100'000), Activities{});
  // Five polls cost one read, because the replica did not change after the first.
  EXPECT_EQ(listener.replicaReadCount(), 1);
}

TEST_F(GrokBotListenerTest, PermissionWaitsUntilTheNextOutputOfAGrowingReplica) {
  files.writeRoster({{"agent1", "Agent One", t0 + 2000}});
  std::vector<Slot> slots = {{"A", 1, t0, Kind::user}, {"P", 2, t0 + 2000, Kind::permission}};
  files.writeReplica("agent1", slots);
  EXPECT_EQ(pollAt(t0 + 3000), (Activities{of("start", t0, started("Agent One")), of("A", t0, prompt()),
                                           of("P", t0 + 2000, waiting())}));
  // Almost 200 s of silence would have settled an ordinary turn. The roster's time equals that of
  // the request, so it gives no sign that the agent moved on.
  EXPECT_EQ(pollAt(t0 + 200'000), Activities{});  // no completion while it waits

  slots.push_back({"O", 3, t0 + 300'000, Kind::send});
  files.writeReplica("agent1", slots);
  // Output after the request ends the wait, reported as a prompt under the request's key and
  // stamped with the output's time. The turn still belongs to A, so 45 s later it is "A:turn" that
  // completes.
  EXPECT_EQ(pollAt(t0 + 300'500), Activities{of("P:resumed", t0 + 300'000, prompt())});
  EXPECT_EQ(pollAt(t0 + 345'000), Activities{of("A:turn", t0 + 300'000, completed())});
  EXPECT_EQ(listener.replicaReadCount(), 2);
}

// Prompt C closes A's turn at once, without a quiet period, at the time of A's last output (t0 +
// 1000). D is stamped t0 + 1500 but follows C, so it counts as t0 + 2000. The quiet period
// therefore ends at t0 + 47,000; with D's own stamp it would end at t0 + 46,500 and the poll at
// 46,999 would already see a completion.
TEST_F(GrokBotListenerTest, NewPromptCompletesTheOpenTurnAndEntriesNeverGoBack) {
  files.writeRoster({{"agent1", "Agent One", t0}});
  files.writeReplica("agent1", {{"A", 1, t0, Kind::user},
                                {"B", 2, t0 + 1000, Kind::assistant},
                                {"C", 3, t0 + 2000, Kind::user},
                                {"D", 4, t0 + 1500, Kind::assistant}});  // stamped before C
  EXPECT_EQ(pollAt(t0 + 3000), (Activities{of("start", t0, started("Agent One")), of("A", t0, prompt()),
                                           of("A:turn", t0 + 1000, completed()), of("C", t0 + 2000, prompt())}));
  EXPECT_EQ(pollAt(t0 + 46'999), Activities{});
  EXPECT_EQ(pollAt(t0 + 47'000), Activities{of("C:turn", t0 + 2000, completed())});
}

TEST_F(GrokBotListenerTest, ReplacedReplicaForgetsTheTurnAndTheWait) {
  files.writeRoster({{"agent1", "Agent One", t0}});
  files.writeReplica("agent1", {{"A", 1, t0, Kind::user}, {"B", 2, t0 + 1000, Kind::assistant},
                                {"P", 3, t0 + 2000, Kind::permission}});
  EXPECT_EQ(pollAt(t0 + 3000), (Activities{of("start", t0, started("Agent One")), of("A", t0, prompt()),
                                           of("P", t0 + 2000, waiting())}));
  files.writeReplica("agent1", {{"X", 1, t0 + 10'000, Kind::user}, {"Y", 2, t0 + 11'000, Kind::assistant}});
  // Neither "A:turn" nor "P:resumed" may appear: nothing of the old replica is closed, it is
  // dropped. The session itself goes on, so there is no second start either.
  EXPECT_EQ(pollAt(t0 + 12'000), Activities{of("X", t0 + 10'000, prompt())});
  EXPECT_EQ(pollAt(t0 + 56'000), Activities{of("X:turn", t0 + 11'000, completed())});
}

// A roster time well past the permission request shows that the agent went on, even though the
// replica has no later entry. The turn then settles 45 s after the roster time and is stamped with
// it.
TEST_F(GrokBotListenerTest, RosterSettlesAWaitingTurn) {
  struct Case {
    std::vector<Slot> slots;
    // The key that names the completed turn: the prompt's if there is one, otherwise that of the
    // permission request itself.
    std::string key;
    Activities first;
  };
  const int64_t p = t0 + 1000;
  const std::vector<Case> cases = {
      {{{"A", 1, t0, Kind::user}, {"P", 2, p, Kind::permission}},
       "A",
       {of("start", t0, started("One")), of("A", t0, prompt()), of("P", p, waiting())}},
      {{{"P", 1, p, Kind::permission}}, "P", {of("start", p, started("One")), of("P", p, waiting())}},
  };
  for (const auto& c : cases) {
    // Each case gets its own directory and listener, so sessions and turns of one cannot leak into
    // the next. The fixture's own pair stays unused.
    Persistence caseFiles;
    GrokBotListener caseListener(caseFiles.path(), recentWindow, 45, caseFiles.clockFunction());
    caseFiles.writeRoster({{"agent1", "One", p + 3000}});  // active 3 s after the request
    caseFiles.writeReplica("agent1", c.slots);
    EXPECT_EQ(caseListener.poll(at(p + 3500)), c.first) << c.key;
    EXPECT_EQ(caseListener.poll(at(p + 3000 + 44'999)), Activities{}) << c.key;
    EXPECT_EQ(caseListener.poll(at(p + 3000 + 45'000)), Activities{of(c.key + ":turn", p + 3000, completed())})
        << c.key;
    EXPECT_EQ(caseListener.poll(at(p + 500'000)), Activities{}) << c.key;
  }
}

// The lead must be more than 2 s, and here it is exactly 2 s, so the request keeps waiting. The
// two activities of the first poll are the start and the wait.
TEST_F(GrokBotListenerTest, RosterLeadOfTwoSecondsIsNotEnough) {
  files.writeRoster({{"agent1", "One", t0 + 2000}});
  files.writeReplica("agent1", {{"P", 1, t0, Kind::permission}});
  EXPECT_EQ(pollAt(t0 + 1000).size(), 2u);
  EXPECT_EQ(pollAt(t0 + 500'000), Activities{});
}

TEST_F(GrokBotListenerTest, UntypedEntriesMoveTheLastActivityForward) {
  files.writeRoster({{"agent1", "One", t0}});
  std::vector<Slot> slots = {{"U", 1, t0, Kind::untyped}};
  files.writeReplica("agent1", slots);
  EXPECT_EQ(pollAt(t0 + 1000), Activities{of("start", t0, started("One"))});
  slots.push_back({"V", 2, t0 + 7000, Kind::untyped});
  files.writeReplica("agent1", slots);
  // An untyped entry opens no turn and has no activity of its own. Its later time is reported by
  // repeating the session start under the next update number.
  EXPECT_EQ(pollAt(t0 + 8000), Activities{of("update-1", t0 + 7000, started("One"))});
  EXPECT_EQ(pollAt(t0 + 9000), Activities{});
}

TEST_F(GrokBotListenerTest, AgentsLeavingReturningAndRenamed) {
  files.writeRoster({{"agent1", "One", t0}, {"agent2", "Two", t0}});
  EXPECT_EQ(pollAt(t0 + 1000).size(), 2u);

  files.writeRoster({{"agent2", "Two", t0}});
  // The ending is stamped with the agent's last activity, t0, not with the poll that noticed it
  // missing.
  EXPECT_EQ(pollAt(t0 + 2000), Activities{of("update-1", t0, ended())});
  EXPECT_EQ(pollAt(t0 + 3000), Activities{});

  files.writeRoster({{"agent1", "One", t0 + 60'000}, {"agent2", "Two", t0}});
  // The update number goes on after the ending instead of starting over, so IDs of the returning
  // session do not collide with earlier ones.
  EXPECT_EQ(pollAt(t0 + 61'000), Activities{of("update-2", t0 + 60'000, started("One"))});

  files.writeRoster({{"agent1", "Renamed", t0 + 60'000}, {"agent2", "Two", t0}});
  // A new title alone is enough for an update, even with the roster time unchanged.
  EXPECT_EQ(pollAt(t0 + 62'000), Activities{of("update-3", t0 + 60'000, started("Renamed"))});
}

// A roster caught half-written, too large or unreadable says nothing about
// the agents: the sessions stay, and they are still stepped.
TEST_F(GrokBotListenerTest, BrokenRosterKeepsTheSessionsOnlyAGoneRosterEndsThem) {
  files.writeRoster({{"agent1", "One", t0}, {"agent2", "Two", t0}});
  EXPECT_EQ(pollAt(t0 + 1000).size(), 2u);

  // Lists agent1 only, so if any of the broken forms below were believed, agent2 would be ended
  // too early.
  const std::string whole = rosterJSON({{"agent1", "One", t0}});
  files.clock = files.write(rosterFileName("acct"), whole.substr(0, whole.size() - 3));  // fresh
  files.writeReplica("agent1", {{"A", 1, t0 + 2000, Kind::user}});
  EXPECT_EQ(pollAt(t0 + 3000), Activities{of("A", t0 + 2000, prompt())});
  files.clock += 10;  // the broken roster is now old: no longer read
  EXPECT_EQ(pollAt(t0 + 4000), Activities{});

  std::string big = whole;
  // Trailing spaces keep the JSON valid, which leaves the size, one byte over the cap, as the only
  // reason to reject it.
  big.append(GrokBotRosterReader::Limits::standard.maximumRosterSize + 1 - big.size(), ' ');
  files.write(rosterFileName("acct"), big);
  files.clock = files.lastStamp() + 10;
  EXPECT_EQ(pollAt(t0 + 5000), Activities{});

  files.write(rosterFileName("acct"), whole);  // agent2 really left
  // The same text within the cap is believed, and only now does agent2 end.
  EXPECT_EQ(pollAt(t0 + 6000), Activities{activity("agent2", "update-1", t0, ended())});

  files.remove(rosterFileName("acct"));
  // The ending carries t0 + 2000, the time of prompt A, because that is later than the roster's
  // t0. It is still update-1, as the prompt used its own key.
  EXPECT_EQ(pollAt(t0 + 7000), Activities{of("update-1", t0 + 2000, ended())});
  EXPECT_EQ(pollAt(t0 + 8000), Activities{});
}

TEST_F(GrokBotListenerTest, EndingsComeFirstThenAgentsInRosterOrder) {
  // Deliberately not in alphabetical order, so a listener that sorted by ID would fail here.
  files.writeRoster({{"zeta", "Z", t0}, {"agent1", "One", t0}, {"beta", "B", t0}});
  EXPECT_EQ(pollAt(t0 + 1000), (Activities{activity("zeta", "start", t0, started("Z")),
                                           activity("agent1", "start", t0, started("One")),
                                           activity("beta", "start", t0, started("B"))}));
  files.writeRoster({{"zeta", "Z", t0}, {"agent1", "One", t0}});
  files.writeReplica("zeta", {{"A", 1, t0 + 1000, Kind::user}});
  // Beta stood last in the roster, yet its ending precedes zeta's prompt.
  EXPECT_EQ(pollAt(t0 + 2000), (Activities{activity("beta", "update-1", t0, ended()),
                                           activity("zeta", "A", t0 + 1000, prompt())}));
}

// An oversized replica is treated like none: the session starts at the roster time and the read
// count stays 0.
TEST_F(GrokBotListenerTest, ReplicaOverTheCapIsNeverRead) {
  files.writeRoster({{"agent1", "One", t0}});
  std::string big = replicaJSON({{"A", 1, t0, Kind::user}});
  big.append(GrokBotReplica::maximumFileSize + 1 - big.size(), ' ');
  files.write(replicaFileName("acct", "agent1"), big);
  EXPECT_EQ(pollAt(t0 + 1000), Activities{of("start", t0, started("One"))});
  EXPECT_EQ(pollAt(t0 + 2000), Activities{});
  EXPECT_EQ(listener.replicaReadCount(), 0);

  // Cuts off a single padding space, so the JSON is the same as before and only the size decides.
  big.resize(GrokBotReplica::maximumFileSize);  // exactly the cap is read
  files.write(replicaFileName("acct", "agent1"), big);
  EXPECT_EQ(pollAt(t0 + 3000), Activities{of("A", t0, prompt())});
  EXPECT_EQ(listener.replicaReadCount(), 1);
}

TEST_F(GrokBotListenerTest, BrokenReplicaIsReadAgainOnlyWhileFresh) {
  files.writeRoster({{"agent1", "One", t0}});
  const std::string whole = replicaJSON({{"A", 1, t0 + 1000, Kind::user}});
  // Setting the clock to the file's own stamp gives it an age of 0 s, so each of the next two
  // polls reads it again.
  files.clock = files.write(replicaFileName("acct", "agent1"), whole.substr(0, whole.size() / 2));
  EXPECT_EQ(pollAt(t0 + 2000), Activities{of("start", t0, started("One"))});
  EXPECT_EQ(pollAt(t0 + 3000), Activities{});
  EXPECT_EQ(listener.replicaReadCount(), 2);
  // At an age of 3 s the file gets one last read, the third. The poll after that leaves it alone.
  files.clock += 3;
  EXPECT_EQ(pollAt(t0 + 4000), Activities{});
  EXPECT_EQ(pollAt(t0 + 5000), Activities{});
  EXPECT_EQ(listener.replicaReadCount(), 3);

  // Rewriting the file makes it count as changed, which leads to the fourth read.
  files.write(replicaFileName("acct", "agent1"), whole);
  EXPECT_EQ(pollAt(t0 + 6000), Activities{of("A", t0 + 1000, prompt())});
  EXPECT_EQ(listener.replicaReadCount(), 4);
}

TEST(GrokBotListener, AgentIDOfSessionID) {
  struct Case {
    std::string sessionID;
    std::optional<std::string> agentID;
  };
  // The ID may have 1 to 128 characters; a dot, an empty ID and a foreign or absent prefix all
  // give no agent.
  const std::vector<Case> cases = {
      {"grok-bot:abc_D-9", "abc_D-9"},
      {"grok-bot:" + std::string(128, 'a'), std::string(128, 'a')},
      {"grok-bot:" + std::string(129, 'a'), std::nullopt},
      {"grok-bot:", std::nullopt},
      {"grok-bot:a.b", std::nullopt},
      {"warp:abc", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(GrokBotListener::agentID(c.sessionID), c.agentID) << c.sessionID;
  // The listener's prefix and the one kept with the agent kinds are separate definitions that must
  // agree. The two timings are pinned because the stamps in the tests above are worked out from 45
  // s and 2 s.
  EXPECT_EQ(GrokBotListener::sessionIDPrefix, agentKind::sessionIDPrefix(AgentKind::grokBot));
  EXPECT_EQ(GrokBotListener::Timing::standard.settlePeriod, 45);
  EXPECT_EQ(GrokBotListener::Timing::standard.rosterLead, 2);
}

}  // namespace grokBotListenerTests
}  // namespace
}  // namespace vessamire
