/*
 * Tests AttentionDecider, which turns a stream of agent activities into notices for the user.
 * observe() applies a batch to the tracked sessions and returns question notices first, then
 * finished-turn notices that have become due. A finished turn is only scheduled: nextDueAt() tells
 * when it is due, collectDue() hands it out, and further work in the session cancels it before
 * that. Times are plain numbers passed in by the tests, so no test has to wait. Batches for one
 * decider build on each other and must be given in order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Notifications/AttentionDecider.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace attentionDeciderTests {

using Rules = AttentionDecider::Rules;
using attentionReason::Question;
using attentionReason::TurnFinished;

// Activities dated before this moment update sessions but raise no notices, so most tests use
// times around 2000.
constexpr Time launch = 1000;

// Builds activities with unique ids for one session.
class Session {
 public:
  // The kind is only passed on in started(), so the decider learns which agent it deals with from
  // the start activity alone.
  explicit Session(std::string id, AgentKind kind = AgentKind::claudeCode) : id_(std::move(id)), kind_(kind) {}

  // The last part of the directory becomes the project name, here "app", which is what the notice
  // texts begin with.
  AgentActivity started(Time t, std::optional<std::string> directory = "/src/app") {
    return make(t, events::SessionStarted{kind_, std::move(directory), std::nullopt});
  }
  AgentActivity prompt(Time t, std::string summary = "Fix the build") {
    return make(t, events::PromptSubmitted{std::move(summary)});
  }
  AgentActivity tool(Time t) { return make(t, events::ToolUsed{"Bash", "make"}); }
  AgentActivity waiting(Time t, std::optional<std::string> reason = "Allow rm?") {
    return make(t, events::WaitingForUser{std::move(reason), std::nullopt});
  }
  AgentActivity turn(Time t) { return make(t, events::TurnCompleted{}); }
  AgentActivity ended(Time t) { return make(t, events::SessionEnded{}); }
  AgentActivity answered(Time t) { return make(t, events::QuestionAnswered{}); }
  AgentActivity pushed(Time t) { return make(t, events::CodePushed{}); }
  AgentActivity pullRequest(Time t) { return make(t, events::PullRequestOpened{}); }
  AgentActivity research(Time t) { return make(t, events::ResearchPerformed{}); }
  AgentActivity subAgent(Time t) {
    return make(t, events::SubAgentUpdated{SubAgentUpdate{"helper", "Explore", SubAgentPhase::working}});
  }

  const std::string& id() const { return id_; }

 private:
  // The serial rises with each call, so two calls with equal arguments are still different
  // activities. To repeat an activity, a test must keep the returned value and pass it again. The
  // ids start with the session id, which matters where a decider looks at an id prefix.
  AgentActivity make(Time t, AgentEvent event) {
    return AgentActivity{id_ + ":" + std::to_string(++serial_), id_, t, std::move(event)};
  }

  std::string id_;
  AgentKind kind_;
  int serial_ = 0;
};

AttentionDecider decider(bool enabled = true) { return AttentionDecider(launch, Rules::standard, enabled); }

TEST(AttentionDecider, FreshnessBoundsAreInclusive) {
  struct Case {
    Time date;
    Time now;
    bool fresh;
  };
  // Fresh means not before launch and at most 60 seconds old: 2000 at 2060 passes, 1999.5 is half
  // a second too old, and 999.999 is before launch although it is recent. A date ahead of now,
  // such as 2100 at 2000, counts as fresh.
  const Case cases[] = {
      {2000, 2060, true},   {1999.5, 2060, false}, {2000, 2000, true},     {2100, 2000, true},
      {1000, 1060, true},   {999.999, 1000, false}, {1000, 1060.5, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rules::standard.isFresh(c.date, launch, c.now), c.fresh) << c.date << " at " << c.now;
  }
  // The three values are the settle delay, the shortest turn worth a notice, and the freshness
  // limit, which is 5 here.
  EXPECT_TRUE((Rules{10, 30, 5}).isFresh(2000, launch, 2005));
  EXPECT_FALSE((Rules{10, 30, 5}).isFresh(2000, launch, 2005.01));
  EXPECT_EQ(Rules::standard, (Rules{10, 30, 60}));
}

TEST(AttentionDecider, RaisesAQuestionNoticeAtOnce) {
  auto d = decider();
  Session s("claude-code:s1");
  const auto wait = s.waiting(2000, "  Allow\n rm -rf build?  ");
  // At 2060 the question is exactly 60 seconds old and therefore still fresh. Nothing is left
  // pending, since the standard rules do not delay questions.
  const auto notices = d.observe({s.started(1990), s.prompt(1995), wait}, 2060);
  ASSERT_EQ(notices.size(), 1u);
  // The notice takes over the id and time of the waiting activity and keeps its text unchanged.
  // Only body() trims the text and joins its whitespace into single spaces.
  EXPECT_EQ(notices[0], (AttentionNotice{wait.id, "claude-code:s1", AgentKind::claudeCode, "app",
                                         Question{"  Allow\n rm -rf build?  "}, 2000}));
  EXPECT_EQ(notices[0].title(), "Claude Code needs you");
  EXPECT_EQ(notices[0].body(), "app: Allow rm -rf build?");
  EXPECT_EQ(d.nextDueAt(), std::nullopt);
}

TEST(AttentionDecider, QuestionNoticeNeedsAFreshActivity) {
  struct Case {
    Time waitingAt;
    Time now;
    bool raised;
  };
  // The third question is recent but dated before launch. The fourth is dated ten seconds ahead of
  // now, as with clocks that disagree, and still raises a notice.
  const Case cases[] = {{2000, 2060, true}, {2000, 2060.5, false}, {999.9, 1000, false}, {2000, 1990, true}};
  for (const auto& c : cases) {
    auto d = decider();
    Session s("codex:s1", AgentKind::codex);
    const auto notices = d.observe({s.started(900), s.waiting(c.waitingAt)}, c.now);
    EXPECT_EQ(notices.size(), c.raised ? 1u : 0u) << c.waitingAt << " at " << c.now;
  }
}

TEST(AttentionDecider, ActivitiesBeforeLaunchUpdateTheSessionButNeverNotify) {
  auto d = decider();
  Session s("codex:s1", AgentKind::codex);
  // The question at 999 lies before the launch at 1000. It raises nothing but still puts the
  // session into the waiting state.
  EXPECT_TRUE(d.observe({s.started(990), s.waiting(999)}, 1001).empty());
  // The session already waits, so the next question is no news.
  EXPECT_TRUE(d.observe({s.waiting(1010)}, 1011).empty());
  // The tool use ends the waiting state, so the question after it is a new one.
  EXPECT_EQ(d.observe({s.tool(1020), s.waiting(1030)}, 1031).size(), 1u);
}

TEST(AttentionDecider, RaisesAgainOnlyAfterTheSessionStoppedWaiting) {
  auto d = decider();
  Session s("opencode:s1", AgentKind::openCode);
  EXPECT_EQ(d.observe({s.started(2000), s.waiting(2001)}, 2002).size(), 1u);
  EXPECT_TRUE(d.observe({s.waiting(2003)}, 2004).empty());
  // Without a reason the notice carries no text of its own, and body() falls back to a general
  // sentence.
  const auto again = d.observe({s.tool(2005), s.waiting(2006, std::nullopt)}, 2007);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].reason, AttentionNotice::Reason(Question{std::nullopt}));
  EXPECT_EQ(again[0].body(), "app: Waiting for your answer");
}

TEST(AttentionDecider, InferredStatusAgentsNeverNotify) {
  // The question is fresh and the turn lasts 90 seconds, so with another agent both would lead to
  // a notice. Here the kind of agent alone prevents it.
  for (AgentKind kind : {AgentKind::grokBot, AgentKind::warp}) {
    auto d = decider();
    Session s("x:s1", kind);
    EXPECT_TRUE(d.observe({s.started(2000), s.waiting(2001)}, 2002).empty());
    EXPECT_TRUE(d.observe({s.prompt(2010), s.turn(2100)}, 2100).empty());
    EXPECT_EQ(d.nextDueAt(), std::nullopt);
    EXPECT_TRUE(d.collectDue(3000).empty());
  }
}

TEST(AttentionDecider, DisabledDeciderRaisesNothing) {
  auto d = decider(false);
  Session s("codex:s1", AgentKind::codex);
  EXPECT_TRUE(d.observe({s.started(2000), s.waiting(2001), s.prompt(2002), s.turn(2100)}, 2100).empty());
  EXPECT_EQ(d.nextDueAt(), std::nullopt);
  d.setEnabled(true);
  EXPECT_TRUE(d.isEnabled());
  // The session was started while the decider was disabled and is not started again, so sessions
  // have to be tracked even when nothing may be raised.
  EXPECT_EQ(d.observe({s.tool(2200), s.waiting(2201)}, 2201).size(), 1u);
}

TEST(AttentionDecider, FinishedNoticeNeedsATurnOfMinimumLength) {
  struct Case {
    double turnLength;
    bool scheduled;
  };
  // The length runs from the prompt at 2000 to the end of the turn. The tool use at 2010 does not
  // shorten it, and exactly 30 seconds is enough.
  const Case cases[] = {{29.9, false}, {30, true}, {300, true}};
  for (const auto& c : cases) {
    auto d = decider();
    Session s("claude-code:s1");
    const auto turn = s.turn(2000 + c.turnLength);
    EXPECT_TRUE(d.observe({s.started(1900), s.prompt(2000), s.tool(2010), turn}, 2050).empty());
    if (!c.scheduled) {
      EXPECT_EQ(d.nextDueAt(), std::nullopt) << c.turnLength;
      continue;
    }
    // Due a settle delay after now, not after the activity's time.
    EXPECT_EQ(d.nextDueAt(), 2060) << c.turnLength;
    // Collecting too early returns nothing and leaves the notice in place for the right time.
    EXPECT_TRUE(d.collectDue(2059.999).empty());
    EXPECT_EQ(d.nextDueAt(), 2060);
    const auto due = d.collectDue(2060);
    ASSERT_EQ(due.size(), 1u);
    // The notice is delivered at 2060 but carries the time at which the turn ended.
    EXPECT_EQ(due[0], (AttentionNotice{turn.id, "claude-code:s1", AgentKind::claudeCode, "app", TurnFinished{},
                                       2000 + c.turnLength}));
    EXPECT_EQ(due[0].title(), "Claude Code finished");
    EXPECT_EQ(due[0].body(), "app: Ready for your next prompt");
    EXPECT_EQ(d.nextDueAt(), std::nullopt);
    // A collected notice is removed, so it cannot be delivered twice.
    EXPECT_TRUE(d.collectDue(2061).empty());
  }
}

TEST(AttentionDecider, LateCollectionStillDelivers) {
  auto d = decider();
  Session s("claude-code:s1");
  EXPECT_TRUE(d.observe({s.started(1900), s.prompt(2000), s.turn(2040)}, 2040).empty());
  // Freshness is judged when the turn is observed, not when the notice is collected. A timer that
  // fires very late therefore loses nothing.
  EXPECT_EQ(d.collectDue(9000).size(), 1u);
}

TEST(AttentionDecider, TurnIsMeasuredFromTheLastAttention) {
  struct Case {
    const char* name;
    // The steps are functions because ids must be created by the session of the current case, in
    // the order of the steps.
    std::vector<std::function<AgentActivity(Session&)>> steps;
    bool scheduled;
  };
  // A turn needs 30 seconds since the user last attended to the session. In the second case the
  // prompt at 2020 leaves 10 seconds until 2030. In the fourth the wait ends at 2000, which leaves
  // 29.9 although the prompt is 79.9 seconds back. In the sixth the restart at 2010 leaves 20. The
  // last turn is 39 seconds long, but at 2050 it is 61 seconds old and no longer fresh.
  const Case cases[] = {
      {"an empty prompt does not count as attention",
       {[](Session& s) { return s.prompt(2000); }, [](Session& s) { return s.prompt(2020, ""); },
        [](Session& s) { return s.turn(2030); }},
       true},
      {"a new prompt restarts the turn",
       {[](Session& s) { return s.prompt(2000); }, [](Session& s) { return s.prompt(2020, "And tests"); },
        [](Session& s) { return s.turn(2030); }},
       false},
      {"a start of the running session keeps the turn",
       {[](Session& s) { return s.prompt(2000); }, [](Session& s) { return s.started(2020); },
        [](Session& s) { return s.turn(2030); }},
       true},
      {"leaving the waiting state counts as attention",
       {[](Session& s) { return s.prompt(1950); }, [](Session& s) { return s.waiting(1960); },
        [](Session& s) { return s.tool(2000); }, [](Session& s) { return s.turn(2029.9); }},
       false},
      {"a turn after the answer long enough",
       {[](Session& s) { return s.prompt(1950); }, [](Session& s) { return s.waiting(1960); },
        [](Session& s) { return s.answered(2000); }, [](Session& s) { return s.turn(2030); }},
       true},
      {"a restart after the end restarts the turn",
       {[](Session& s) { return s.prompt(1950); }, [](Session& s) { return s.ended(1960); },
        [](Session& s) { return s.started(2010); }, [](Session& s) { return s.tool(2020); },
        [](Session& s) { return s.turn(2030); }},
       false},
      {"a turn on an idle session",
       {[](Session& s) { return s.prompt(1970); }, [](Session& s) { return s.turn(1990); },
        [](Session& s) { return s.subAgent(2000); }, [](Session& s) { return s.turn(2030); }},
       false},
      {"a turn on a waiting session",
       {[](Session& s) { return s.prompt(1950); }, [](Session& s) { return s.waiting(1990); },
        [](Session& s) { return s.turn(2030); }},
       false},
      {"a stale turn",
       {[](Session& s) { return s.prompt(1950); }, [](Session& s) { return s.turn(1989); }},
       false},
  };
  for (const auto& c : cases) {
    auto d = decider();
    Session s("claude-code:s1");
    std::vector<AgentActivity> batch = {s.started(1900)};
    for (const auto& step : c.steps) batch.push_back(step(s));
    (void)d.observe(batch, 2050);
    // Only the scheduling is checked. The cases with a question may also return a notice, which is
    // why the result of observe() is ignored above.
    EXPECT_EQ(d.nextDueAt().has_value(), c.scheduled) << c.name;
  }
}

TEST(AttentionDecider, LaterActivityCancelsTheFinishedNotice) {
  // Each step happens at 2045, between the end of the turn at 2040 and the due time 2050. The
  // empty prompt cancels as well, although it does not count as attention when a turn is measured.
  const std::vector<std::pair<const char*, std::function<AgentActivity(Session&)>>> cancelling = {
      {"empty prompt", [](Session& s) { return s.prompt(2045, ""); }},
      {"prompt", [](Session& s) { return s.prompt(2045); }},
      {"tool use", [](Session& s) { return s.tool(2045); }},
      {"question", [](Session& s) { return s.waiting(2045); }},
      {"answered", [](Session& s) { return s.answered(2045); }},
      {"push", [](Session& s) { return s.pushed(2045); }},
      {"pull request", [](Session& s) { return s.pullRequest(2045); }},
      {"research", [](Session& s) { return s.research(2045); }},
      {"end", [](Session& s) { return s.ended(2045); }},
  };
  for (const auto& [name, step] : cancelling) {
    auto d = decider();
    Session s("claude-code:s1");
    (void)d.observe({s.started(1900), s.prompt(2000), s.turn(2040)}, 2040);
    ASSERT_EQ(d.nextDueAt(), 2050) << name;
    const auto notices = d.observe({step(s)}, 2045);
    EXPECT_EQ(d.nextDueAt(), std::nullopt) << name;
    // The question step raises its own notice at once, so the list need not be empty. It just must
    // not contain the cancelled one.
    for (const auto& notice : notices) EXPECT_NE(notice.reason, AttentionNotice::Reason(TurnFinished{})) << name;
    EXPECT_TRUE(d.collectDue(2100).empty()) << name;
  }
}

TEST(AttentionDecider, SubAgentUpdatesRestartsAndIgnoredActivitiesLeaveItPending) {
  Session s("claude-code:s1");
  Session stranger("claude-code:never-started");
  auto d = decider();
  (void)d.observe({s.started(1900), s.prompt(2000), s.turn(2040)}, 2040);
  // None of these says that the user is back or that work goes on in this session. The stranger
  // was never started, and the tool use at 2039 is older than the turn already applied at 2040.
  EXPECT_TRUE(d.observe({s.subAgent(2041), s.started(2042), stranger.prompt(2043), stranger.tool(2043),
                         s.tool(2039) /* stale */, s.turn(2042) /* applied, but the session is idle */},
                        2045)
                  .empty());
  // The due time stays at 2050. The second turn does not schedule a new notice, which would have
  // moved it to 2055.
  EXPECT_EQ(d.nextDueAt(), 2050);
  EXPECT_EQ(d.collectDue(2050).size(), 1u);
}

TEST(AttentionDecider, RepeatedOrOlderActivityChangesNothing) {
  Session s("claude-code:s1");
  auto d = decider();
  const auto prompt = s.prompt(2000);
  // The tool use and the turn share the time 2040, and the turn is still applied after it. An
  // equal time alone therefore does not make an activity outdated.
  const auto tool = s.tool(2040);
  (void)d.observe({s.started(1900), prompt, tool, s.turn(2040)}, 2040);
  ASSERT_EQ(d.nextDueAt(), 2050);
  (void)d.observe({tool}, 2041);    // a duplicate of the newest moment
  (void)d.observe({prompt}, 2041);  // older than the newest activity
  EXPECT_EQ(d.nextDueAt(), 2050);
  EXPECT_EQ(d.collectDue(2050).size(), 1u);
}

TEST(AttentionDecider, DisablingDropsPendingNoticesForGood) {
  auto d = decider();
  Session s("claude-code:s1");
  (void)d.observe({s.started(1900), s.prompt(2000), s.turn(2040)}, 2040);
  ASSERT_TRUE(d.nextDueAt());
  // Disabling discards what is pending instead of hiding it, so enabling again must not bring back
  // an outdated notice.
  d.setEnabled(false);
  EXPECT_FALSE(d.isEnabled());
  EXPECT_EQ(d.nextDueAt(), std::nullopt);
  d.setEnabled(true);
  EXPECT_EQ(d.nextDueAt(), std::nullopt);
  EXPECT_TRUE(d.collectDue(3000).empty());

  (void)d.observe({s.prompt(2100), s.turn(2140)}, 2140);
  d.setEnabled(true);  // enabling keeps what is pending
  EXPECT_EQ(d.nextDueAt(), 2150);
}

TEST(AttentionDecider, CollectsDueNoticesOldestFirstThenById) {
  auto d = decider();
  // The sessions are observed with b before a on purpose: both turns end at 2000, so only the id
  // can put a first. The turn of c ended at 1995 and precedes both.
  Session b("codex:b", AgentKind::codex);
  Session a("codex:a", AgentKind::codex);
  Session c("pi:c", AgentKind::pi);
  Session later("cursor:later", AgentKind::cursor);
  (void)d.observe({b.started(1900), b.prompt(1950), b.turn(2000), a.started(1900), a.prompt(1950), a.turn(2000),
                   c.started(1800), c.prompt(1900), c.turn(1995)},
                  2030);
  (void)d.observe({later.started(1900), later.prompt(1950), later.turn(2010)}, 2035);
  EXPECT_EQ(d.nextDueAt(), 2040);
  const auto first = d.collectDue(2040);
  std::vector<std::string> order;
  for (const auto& notice : first) order.push_back(notice.sessionID);
  EXPECT_EQ(order, (std::vector<std::string>{"pi:c", "codex:a", "codex:b"}));
  // The batch observed at 2035 is due ten seconds later. Once the first three are gone,
  // nextDueAt() moves on to it.
  EXPECT_EQ(d.nextDueAt(), 2045);
  // An empty batch returns exactly the due notices.
  const auto rest = d.observe({}, 2045);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].sessionID, "cursor:later");
  EXPECT_TRUE(d.observe({}, 2046).empty());
}

TEST(AttentionDecider, ObserveListsImmediateNoticesFirstInActivityOrder) {
  auto d = decider();
  Session finished("codex:f", AgentKind::codex);
  Session second("claude-code:2");
  Session first("opencode:1", AgentKind::openCode);
  (void)d.observe({finished.started(1900), finished.prompt(1950), finished.turn(2000)}, 2000);
  // The finished turn was observed at 2000 and is due at 2010, so this call returns it too, behind
  // the questions. The questions keep the order of the batch: the one from 2005 comes before the
  // one from 2004.
  const auto notices = d.observe({second.started(2001), first.started(2001), second.waiting(2005),
                                  first.waiting(2004, std::nullopt)},
                                 2010);
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].sessionID, "claude-code:2");
  EXPECT_EQ(notices[1].sessionID, "opencode:1");
  EXPECT_EQ(notices[2].sessionID, "codex:f");
  EXPECT_EQ(notices[2].reason, AttentionNotice::Reason(TurnFinished{}));
}

TEST(AttentionDecider, NoticeWithoutAProjectHasAPlainBody) {
  auto d = decider();
  Session s("cursor:s1", AgentKind::cursor);
  // No directory means no project name, so the body has no prefix. An empty reason is treated like
  // a missing one in the text.
  const auto notices = d.observe({s.started(2000, std::nullopt), s.waiting(2001, "")}, 2002);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].projectName, std::nullopt);
  EXPECT_EQ(notices[0].body(), "Waiting for your answer");
  EXPECT_EQ(notices[0].title(), "Cursor needs you");
}

TEST(AttentionDecider, KeepsItsConstructionValues) {
  const Rules rules{5, 15, 45};
  const AttentionDecider d(123, rules, false);
  EXPECT_EQ(d.launchedAt(), 123);
  EXPECT_EQ(d.rules(), rules);
  EXPECT_FALSE(d.isEnabled());
}

TEST(AttentionDecider, UsesItsOwnRules) {
  AttentionDecider d(launch, Rules{2, 5, 10}, true);
  Session s("claude-code:s1");
  // The turn lasts exactly the required 5 seconds, and the delay of 2 counts from the observation
  // at 2006, which gives 2008.
  EXPECT_TRUE(d.observe({s.started(1900), s.prompt(2000), s.turn(2005)}, 2006).empty());
  EXPECT_EQ(d.nextDueAt(), 2008);
  // The finished notice was due at 2008 but is not returned either: the batch is applied first,
  // and its new activity cancels the notice before due ones are collected.
  EXPECT_TRUE(d.observe({s.tool(2010), s.waiting(2011)}, 2021.5).empty());  // 10.5 s old
}

}  // namespace attentionDeciderTests
}  // namespace
}  // namespace vessamire

namespace vessamire {
namespace {
namespace attentionDeciderTests {

// With a settle delay, a question only a transcript shows alerts when it is
// still open after the delay; one the hooks report alerts at once.
TEST(AttentionDecider, ATranscriptsQuestionAlertsOnlyWhenItStaysOpen) {
  Rules rules = Rules::standard;
  // All other rules stay at their standard values. The earlier tests show that questions are
  // raised at once without this setting.
  rules.questionSettleDelay = 1;
  struct Case {
    const char* name;
    std::function<std::vector<AgentActivity>(Session&)> after;  // observed at 2000.5
    // Number of notices that the second observe() returns. It is zero in all cases, since the
    // question is due only at 2001.
    size_t atOnce;
    size_t due;  // collected at 2001
  };
  const Case cases[] = {
      {"left open", [](Session&) { return std::vector<AgentActivity>{}; }, 0, 1},
      {"answered within the second", [](Session& s) { return std::vector<AgentActivity>{s.answered(2000.2)}; }, 0, 0},
      {"work goes on", [](Session& s) { return std::vector<AgentActivity>{s.tool(2000.1)}; }, 0, 0},
      {"the session ended", [](Session& s) { return std::vector<AgentActivity>{s.ended(2000.1)}; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttentionDecider d(launch, rules, true);
    Session s("codex:t1", AgentKind::codex);
    EXPECT_TRUE(d.observe({s.started(1990), s.prompt(1995), s.waiting(2000)}, 2000).empty());
    // The question was observed at 2000, so the delay of one second ends at 2001. Until then it is
    // pending like a finished turn.
    ASSERT_EQ(d.nextDueAt(), std::optional<Time>(2001));
    EXPECT_EQ(d.observe(c.after(s), 2000.5).size(), c.atOnce);
    const auto due = d.collectDue(2001);
    ASSERT_EQ(due.size(), c.due);
    if (c.due) {
      EXPECT_EQ(due[0].title(), "Codex needs you");
      // The notice names the time of the question, not the later time at which the alert was
      // released.
      EXPECT_EQ(due[0].occurredAt, 2000);
    }
    EXPECT_TRUE(d.collectDue(2005).empty()) << "alerts once";
  }

  // The same question read together with its answer never alerts.
  AttentionDecider d(launch, rules, true);
  Session s("codex:t2", AgentKind::codex);
  // The answer arrives in the same batch, so it has to cancel the question that was scheduled a
  // moment before within the same call.
  EXPECT_TRUE(d.observe({s.started(1990), s.waiting(2000), s.answered(2000.01)}, 2000.02).empty());
  EXPECT_FALSE(d.nextDueAt().has_value());

  // The hooks' own wait ("hook:" activities) is really there: at once.
  AttentionDecider hooked(launch, rules, true);
  // Built by hand because Session creates ids that start with the session id, while the prefix
  // "hook:" is what marks a reported wait. The rules still contain the delay, yet the notice comes
  // back at once at 2000.
  const AgentActivity reported{"hook:5A1C0F5E-0000-4000-8000-000000000001:state", "claude-code:h", 2000,
                               events::WaitingForUser{"Permission needed", std::nullopt}};
  Session h("claude-code:h");
  EXPECT_EQ(hooked.observe({h.started(1990), reported}, 2000).size(), 1u);
}

}  // namespace attentionDeciderTests
}  // namespace
}  // namespace vessamire
