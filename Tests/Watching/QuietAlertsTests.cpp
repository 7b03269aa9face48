// Quiet alerts driven tick by tick: what arrives is held or delivered,
// held alerts are dropped when stale and released after the grace period.
#include "Watching/QuietAlerts.h"

#include <gtest/gtest.h>

#include <map>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace quietAlertsTests {

using Alert = QuietAlerts::Alert;
using Channel = QuietAlerts::Channel;
using Reason = QuietAlerts::Reason;
using Arrival = QuietAlerts::Arrival;

// The sessions as the host sees them at each tick: watched or not, and
// their status (absent when gone). Records which sessions were asked.
struct World {
  // A session without an entry counts as not watched, so tests about an absent user can leave this
  // map empty.
  std::map<std::string, Watching> watching;
  std::map<std::string, SessionStatus> status;
  // Filled by the watching lookup alone; it lets a test prove that the lookup was not used.
  std::vector<std::string> askedWatching;

  // Hands the two maps to the alerts as lookups, so a test changes the world between ticks simply
  // by editing the maps.
  std::vector<Alert> update(QuietAlerts& quiet, Time now, bool isEnabled = true) {
    return quiet.update(
        [this](const std::string& id) {
          askedWatching.push_back(id);
          const auto found = watching.find(id);
          return found == watching.end() ? Watching::notWatching : found->second;
        },
        [this](const std::string& id) -> std::optional<SessionStatus> {
          const auto found = status.find(id);
          if (found == status.end()) return std::nullopt;
          return found->second;
        },
        isEnabled, now);
  }
};

const Alert questionAlert{"claude-code:a", Channel::notification};

TEST(QuietAlerts, StandardRules) {
  EXPECT_EQ(QuietAlerts::Rules::standard, (QuietAlerts::Rules{.grace = 5, .finishedTurnHold = 60}));
  EXPECT_EQ(QuietAlerts().rules(), QuietAlerts::Rules::standard);
  EXPECT_TRUE(QuietAlerts().isEmpty());
  EXPECT_EQ(rawValue(Channel::islandOpening), "islandOpening");
}

// Probably watching holds an alert just as watching does. With the feature off, the alert is
// delivered whatever the user is looking at.
TEST(QuietAlerts, ArrivalHoldsOnlyWhileWatchedAndEnabled) {
  struct Case {
    Watching watching;
    bool isEnabled;
    Arrival expected;
  };
  const Case cases[] = {
      {Watching::watching, true, Arrival::hold},        {Watching::probablyWatching, true, Arrival::hold},
      {Watching::notWatching, true, Arrival::deliver},  {Watching::watching, false, Arrival::deliver},
      {Watching::probablyWatching, false, Arrival::deliver},
  };
  for (const auto& c : cases) {
    QuietAlerts quiet;
    EXPECT_EQ(quiet.arrive(questionAlert, Reason::question, c.watching, c.isEnabled, 0), c.expected);
    // A delivered alert leaves nothing behind; only a held one is remembered.
    EXPECT_EQ(quiet.isEmpty(), c.expected == Arrival::deliver);
  }
}

TEST(QuietAlerts, DeliveredArrivalForgetsTheHeldOne) {
  QuietAlerts quiet;
  const Alert peek{"claude-code:a", Channel::peek};
  ASSERT_EQ(quiet.arrive(questionAlert, Reason::question, Watching::watching, true, 0), Arrival::hold);
  ASSERT_EQ(quiet.arrive(peek, Reason::question, Watching::watching, true, 0), Arrival::hold);
  // The user has looked away, so the new alert goes out at once and the older one held under the
  // same session and channel is dropped; otherwise it would be released later as a duplicate. The
  // peek of the same session has another channel and stays.
  EXPECT_EQ(quiet.arrive(questionAlert, Reason::question, Watching::notWatching, true, 1), Arrival::deliver);
  EXPECT_EQ(quiet.alerts(), std::set<Alert>{peek});
}

TEST(QuietAlerts, AnsweredQuestionIsDroppedSilently) {
  QuietAlerts quiet;
  World world{.watching = {{"claude-code:a", Watching::watching}},
              .status = {{"claude-code:a", SessionStatus::waitingForUser}}};
  ASSERT_EQ(quiet.arrive(questionAlert, Reason::question, Watching::watching, true, 0), Arrival::hold);
  EXPECT_TRUE(world.update(quiet, 1).empty());
  EXPECT_FALSE(quiet.isEmpty());
  // The answer and the look away come in the same tick. The stale status wins: the alert is gone
  // at once, where an unwatched question still waiting would have stayed through its grace period.
  world.status["claude-code:a"] = SessionStatus::working;
  world.watching["claude-code:a"] = Watching::notWatching;
  EXPECT_TRUE(world.update(quiet, 2).empty());
  EXPECT_TRUE(quiet.isEmpty());
}

TEST(QuietAlerts, StaleStatusesDropAlerts) {
  struct Case {
    Reason reason;
    std::optional<SessionStatus> status;
    bool kept;
  };
  // A question stays valid only while the session waits for the user, a finished turn only while
  // it is idle. Any other status, or a session that is gone, makes the alert pointless.
  const Case cases[] = {
      {Reason::question, SessionStatus::waitingForUser, true}, {Reason::question, SessionStatus::idle, false},
      {Reason::question, SessionStatus::ended, false},          {Reason::question, std::nullopt, false},
      {Reason::finishedTurn, SessionStatus::idle, true},       {Reason::finishedTurn, SessionStatus::working, false},
      {Reason::finishedTurn, SessionStatus::waitingForUser, false},
  };
  for (const auto& c : cases) {
    QuietAlerts quiet;
    World world{.watching = {{"claude-code:a", Watching::watching}}};
    // No entry stands for a session that no longer exists.
    if (c.status) world.status["claude-code:a"] = *c.status;
    ASSERT_EQ(quiet.arrive(questionAlert, c.reason, Watching::watching, true, 0), Arrival::hold);
    EXPECT_TRUE(world.update(quiet, 1).empty());
    // Neither a kept nor a dropped alert is returned by the update, so only what is still held
    // tells the two apart.
    EXPECT_EQ(!quiet.isEmpty(), c.kept) << rawValue(c.reason);
  }
}

// One update a second from 1 to `until`; the seconds at which `update`
// released the alert.
std::vector<int> releases(QuietAlerts& quiet, World& world, int until,
                          const std::function<void(int second, World&)>& change) {
  std::vector<int> released;
  for (int second = 1; second <= until; ++second) {
    // The change comes before the update, so a look away at second 10 is already seen by the tick
    // of second 10.
    change(second, world);
    if (!world.update(quiet, second).empty()) released.push_back(second);
  }
  return released;
}

TEST(QuietAlerts, QuestionIsReleasedAGracePeriodAfterTheUserLooksAway) {
  // Each run starts with new alerts and a new world, so no grace period carries over from one
  // scenario to the next.
  const auto run = [](const std::function<void(int, World&)>& change) {
    QuietAlerts quiet;
    World world{.watching = {{"claude-code:a", Watching::watching}},
                .status = {{"claude-code:a", SessionStatus::waitingForUser}}};
    EXPECT_EQ(quiet.arrive(questionAlert, Reason::question, Watching::watching, true, 0), Arrival::hold);
    return releases(quiet, world, 30, change);
  };
  // Away from 10 s on: marked at 10, nothing at 14, released at 15.
  EXPECT_EQ(run([](int second, World& world) {
              if (second == 10) world.watching["claude-code:a"] = Watching::notWatching;
            }),
            std::vector<int>{15});
  // Back at 12, away again at 13: the grace starts over, release at 18.
  EXPECT_EQ(run([](int second, World& world) {
              if (second == 10 || second == 13) world.watching["claude-code:a"] = Watching::notWatching;
              if (second == 12) world.watching["claude-code:a"] = Watching::probablyWatching;
            }),
            std::vector<int>{18});
}

TEST(QuietAlerts, FinishedTurnIsDroppedAfterAMinuteWatched) {
  // Returns the release times together with whether anything is still held, since a dropped and a
  // waiting alert both give an empty list.
  const auto run = [](const std::function<void(int, World&)>& change, int until) {
    QuietAlerts quiet;
    World world{.watching = {{"claude-code:a", Watching::watching}},
                .status = {{"claude-code:a", SessionStatus::idle}}};
    EXPECT_EQ(quiet.arrive(questionAlert, Reason::finishedTurn, Watching::watching, true, 0), Arrival::hold);
    auto released = releases(quiet, world, until, change);
    return std::pair(released, quiet.isEmpty());
  };
  const auto stay = [](int, World&) {};
  // The limit is inclusive: after 59 seconds the alert is still held, and at 60 it is dropped
  // without being released.
  EXPECT_EQ(run(stay, 59), std::pair(std::vector<int>{}, false));
  EXPECT_EQ(run(stay, 60), std::pair(std::vector<int>{}, true));
  // Looking away at 30 starts the grace period, which ends at 35, well before the 60 seconds of
  // the hold are over. The alert is therefore released, not dropped.
  EXPECT_EQ(run([](int second, World& world) {
              if (second == 30) world.watching["claude-code:a"] = Watching::notWatching;
            }, 90),
            std::pair(std::vector<int>{35}, true));
}

TEST(QuietAlerts, DisabledFeatureReleasesAfterTheGraceWithoutAskingWatching) {
  QuietAlerts quiet;
  World world{.watching = {{"claude-code:a", Watching::watching}},
              .status = {{"claude-code:a", SessionStatus::waitingForUser}}};
  ASSERT_EQ(quiet.arrive(questionAlert, Reason::question, Watching::watching, true, 0), Arrival::hold);
  // With the feature off, the first update starts the grace period even though the user is
  // watching. At 5 only four seconds have passed, and at 6 the five are full.
  EXPECT_TRUE(world.update(quiet, 1, false).empty());
  EXPECT_TRUE(world.update(quiet, 5, false).empty());
  EXPECT_EQ(world.update(quiet, 6, false), std::vector<Alert>{questionAlert});
  // A disabled feature must not look at what the user is doing, so the lookup stays unused through
  // all three updates.
  EXPECT_TRUE(world.askedWatching.empty());
}

TEST(QuietAlerts, ZeroGraceReleasesOnTheFirstUnwatchedUpdate) {
  QuietAlerts quiet(QuietAlerts::Rules{.grace = 0, .finishedTurnHold = 60});
  World world{.status = {{"claude-code:a", SessionStatus::waitingForUser}}};
  ASSERT_EQ(quiet.arrive(questionAlert, Reason::question, Watching::watching, true, 0), Arrival::hold);
  // The same update marks the alert as unwatched and releases it, because zero seconds of grace
  // have already passed.
  EXPECT_EQ(world.update(quiet, 0), std::vector<Alert>{questionAlert});
}

TEST(QuietAlerts, ReleasedAlertsAreOrderedBySessionThenChannel) {
  QuietAlerts quiet;
  World world{.status = {{"b", SessionStatus::waitingForUser}, {"a", SessionStatus::waitingForUser}}};
  // The alerts arrive in reverse, b before a and the island opening before the notification, so
  // the expected order cannot come from the order of arrival.
  for (const char* id : {"b", "a"}) {
    for (const auto channel : {Channel::islandOpening, Channel::notification}) {
      ASSERT_EQ(quiet.arrive({id, channel}, Reason::question, Watching::watching, true, 0), Arrival::hold);
    }
  }
  // Nobody is watching at the first update, so all four grace periods start at 1 and end together
  // at 6.
  EXPECT_TRUE(world.update(quiet, 1).empty());
  // Channels follow their own order, not the alphabet: the notification comes before the island
  // opening.
  const std::vector<Alert> expected{{"a", Channel::notification},
                                    {"a", Channel::islandOpening},
                                    {"b", Channel::notification},
                                    {"b", Channel::islandOpening}};
  EXPECT_EQ(world.update(quiet, 6), expected);
  EXPECT_TRUE(quiet.isEmpty());
}

TEST(QuietAlerts, VanishedSessionDropsAllItsAlerts) {
  QuietAlerts quiet;
  // Session a is still watched but has no status, so it counts as gone. That alone drops its
  // alerts, without any wait.
  World world{.watching = {{"a", Watching::watching}, {"b", Watching::watching}},
              .status = {{"b", SessionStatus::waitingForUser}}};
  // Covers every channel, so an alert left behind on one of them would show up in the final set.
  for (const auto channel : allCases<Channel>()) {
    ASSERT_EQ(quiet.arrive({"a", channel}, Reason::question, Watching::watching, true, 0), Arrival::hold);
  }
  ASSERT_EQ(quiet.arrive({"b", Channel::peek}, Reason::question, Watching::watching, true, 0), Arrival::hold);
  EXPECT_TRUE(world.update(quiet, 1).empty());
  EXPECT_EQ(quiet.alerts(), (std::set<Alert>{{"b", Channel::peek}}));
}

TEST(QuietAlerts, RearrivalRestartsTheHold) {
  // A finished turn held at 0 and again at 30 is dropped a minute after 30.
  QuietAlerts quiet;
  World world{.watching = {{"a", Watching::watching}}, .status = {{"a", SessionStatus::idle}}};
  const Alert alert{"a", Channel::peek};
  ASSERT_EQ(quiet.arrive(alert, Reason::finishedTurn, Watching::watching, true, 0), Arrival::hold);
  // The same session and channel replace the held entry and its start time, so there is still one
  // alert, now counted from 30.
  ASSERT_EQ(quiet.arrive(alert, Reason::finishedTurn, Watching::watching, true, 30), Arrival::hold);
  // Counted from the first arrival, the minute would be over here; counted from the second, only
  // 30 seconds have passed, so the alert must still be held.
  EXPECT_TRUE(world.update(quiet, 60).empty());
  EXPECT_FALSE(quiet.isEmpty());
  // 90 is 60 seconds after the second arrival, so the alert is dropped, and like any finished turn
  // watched to the end it is not released.
  EXPECT_TRUE(world.update(quiet, 90).empty());
  EXPECT_TRUE(quiet.isEmpty());
}

}  // namespace quietAlertsTests
}  // namespace
}  // namespace vessamire
