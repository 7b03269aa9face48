// A host's pass, folded by HostPass, fed what today's agents really wrote
// in the order they wrote it: the listeners read a file or database, then
// it grows, then they read again. (Claude Code with its hooks and the
// user's answers runs through the same fold in HookTranscriptTests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Achievements/AchievementCatalogue.h"
#include "Foundation/Calendar.h"
#include "Host/HostPass.h"
#include "HostFixtures.h"
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/CodexSessionParser.h"
#include "Listeners/OpenCodeListener.h"
#include "Listeners/TranscriptListener.h"
#include "TemporaryDirectory.h"
#include "TimeFixtures.h"
#include "Unlocks/PieceCatalogue.h"
#include "WritableDatabase.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hostPassTests {

using testing::TemporaryDirectory;

using testing::find;
using testing::freshHost;
using testing::linesOf;

std::string fixture(const std::string& name) { return testing::hostFixture(name); }
std::vector<std::string> fixtureLines(const std::string& name) { return testing::hostFixtureLines(name); }

// Codex 0.171 asks with request_user_input; its output comes 0.26 s later
// (answered) or 10 ms later (unavailable in its default mode). Here the
// host reads the question and then nothing for two seconds: the fold shows
// the wait, alerts once when the question has stayed open a second, ends
// the wait with the output and idles at the turn's end, which is too short
// for a "finished" notice.
TEST(HostPass, CodexQuestionWaitsUntilItsOutputIsWritten) {
  const struct {
    const char* file;
    const char* thread;
  } cases[] = {
      {"codex-0.171-question-answered.jsonl", "01a26e14-cd49-7362-a428-9e3b3accefef"},
      {"codex-0.171-question-unavailable.jsonl", "01a26e14-a12a-7123-811c-8aaabdd486cd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto lines = fixtureLines(c.file);
    ASSERT_EQ(lines.size(), 20u);
    TemporaryDirectory home;
    const std::string file = "sessions/2026/12/13/rollout-2026-12-13T06-26-00-" + std::string(c.thread) + ".jsonl";
    TranscriptListener listener(home / "sessions", std::make_unique<CodexSessionParser>(ToolCatalog::standard()), 1e12);
    const std::string id = "codex:" + std::string(c.thread);
    const Time now = testing::at("2026-12-13T06:26:40Z");
    HostPass host = freshHost(testing::at("2026-12-13T06:00:00Z"));
    const auto pass = [&](Time at) { return host.pass({listener.poll(at), {}, {}, {}, {}, at}); };

    home.write(file, linesOf(lines, 1, 13));
    const auto asked = pass(now);
    const AgentSession* session = find(asked.sessions, id);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::waitingForUser);
    EXPECT_TRUE(session->question.has_value());
    EXPECT_TRUE(asked.notices.empty()) << "a question read this moment may be answered the next";
    ASSERT_TRUE(host.nextDueAt().has_value());
    EXPECT_EQ(*host.nextDueAt(), now + 1);
    const auto stillOpen = host.collectDue(now + 1);
    ASSERT_EQ(stillOpen.size(), 1u);
    EXPECT_EQ(stillOpen[0].sessionID, id);
    EXPECT_EQ(stillOpen[0].title(), "Codex needs you");
    EXPECT_EQ(pass(now + 2).notices.size(), 0u) << "one wait alerts once";

    home.append(file, linesOf(lines, 14, 14));
    const auto answered = pass(now + 2.5);
    session = find(answered.sessions, id);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::working);
    EXPECT_FALSE(session->question.has_value());
    EXPECT_TRUE(answered.notices.empty());

    home.append(file, linesOf(lines, 15, 20));
    const auto ended = pass(now + 3.5);
    session = find(ended.sessions, id);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::idle);
    EXPECT_TRUE(ended.notices.empty());
    EXPECT_FALSE(host.nextDueAt().has_value()) << "a turn of four seconds earns no notice";
  }
}

// The same questions with their output read in the pass that read them,
// or within the second after: nobody was asked anything, so nothing alerts.
TEST(HostPass, ACodexQuestionAnsweredAtOnceNeverAlerts) {
  const struct {
    const char* file;
    const char* thread;
    double outputAfter;  // seconds after the question was read; 0: in the same pass
  } cases[] = {
      {"codex-0.171-question-unavailable.jsonl", "01a26e14-a12a-7123-811c-8aaabdd486cd", 0},
      {"codex-0.171-question-unavailable.jsonl", "01a26e14-a12a-7123-811c-8aaabdd486cd", 0.01},
      {"codex-0.171-question-answered.jsonl", "01a26e14-cd49-7362-a428-9e3b3accefef", 0.26},
      {"codex-0.171-question-answered.jsonl", "01a26e14-cd49-7362-a428-9e3b3accefef", 0.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " +" + std::to_string(c.outputAfter));
    const auto lines = fixtureLines(c.file);
    TemporaryDirectory home;
    const std::string file = "sessions/2026/12/13/rollout-2026-12-13T06-26-00-" + std::string(c.thread) + ".jsonl";
    TranscriptListener listener(home / "sessions", std::make_unique<CodexSessionParser>(ToolCatalog::standard()), 1e12);
    const Time now = testing::at("2026-12-13T06:26:40Z");
    HostPass host = freshHost(testing::at("2026-12-13T06:00:00Z"));
    std::vector<AttentionNotice> notices;
    const auto pass = [&](Time at) {
      for (auto& notice : host.pass({listener.poll(at), {}, {}, {}, {}, at}).notices) notices.push_back(notice);
    };
    home.write(file, linesOf(lines, 1, c.outputAfter > 0 ? 13 : 14));
    pass(now);
    if (c.outputAfter > 0) {
      home.append(file, linesOf(lines, 14, 14));
      pass(now + c.outputAfter);
    }
    for (auto& notice : host.collectDue(now + 5)) notices.push_back(notice);
    pass(now + 6);
    home.append(file, linesOf(lines, 15, 20));
    pass(now + 7);
    EXPECT_TRUE(notices.empty()) << notices.front().title();
  }
}

// OpenCode 1.19.5 refused a `git push` the user did not permit: the turn
// ends, and the push that never happened is no milestone of the game.
TEST(HostPass, OpenCodeRefusedPushEndsTheTurnAndCountsNothing) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  testing::AgentDatabase database(path, testing::JournalMode::writeAheadLog, fixture("opencode-1.19.5-permission-denied.sql"));
  OpenCodeListener listener(path, 1e12, ToolCatalog::standard());
  const Time now = TimeBase::fromUnixMilliseconds(1797114090000);
  HostPass host = freshHost(now - 3600);

  const auto outcome = host.pass({listener.poll(now), {}, {}, {}, {}, now});
  const AgentSession* session = find(outcome.sessions, "opencode:ses_d93a750dbffedj7CiZI53GgWDt");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status, SessionStatus::idle);
  EXPECT_TRUE(outcome.notices.empty());
  EXPECT_TRUE(host.game().countedMilestones.empty());
  EXPECT_TRUE(outcome.gameChanged) << "its prompt and tool use still count";
}

// Claude Code pushes in a `claude -p` turn: the game counts the push once,
// however often the same activities reach the fold.
TEST(HostPass, AMilestoneIsCountedOnce) {
  const auto lines = fixtureLines("claude-code-2.1.346-push-and-subagent.jsonl");
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  std::vector<AgentActivity> activities;
  std::uint64_t offset = 0;
  for (const std::string& line : lines) {
    parser.appendActivities(line, offset, state, activities);
    offset += line.size() + 1;
  }
  std::vector<std::string> pushes;
  for (const auto& activity : activities) {
    if (std::holds_alternative<events::CodePushed>(activity.event)) pushes.push_back(activity.id);
  }
  ASSERT_EQ(pushes.size(), 1u);
  const Time now = activities.back().timestamp + 5;
  HostPass host = freshHost(now - 3600);

  const auto first = host.pass({activities, {}, {}, {}, {}, now});
  EXPECT_TRUE(first.gameChanged);
  EXPECT_EQ(host.game().countedMilestones.count(pushes[0]), 1u);
  EXPECT_TRUE(std::any_of(first.game.begin(), first.game.end(),
                          [&](const HostPass::GameStep& step) { return step.activityID == pushes[0]; }));

  const auto again = host.pass({activities, {}, {}, {}, {}, now + 1});
  EXPECT_TRUE(again.applied.empty());
  EXPECT_TRUE(again.game.empty());
  EXPECT_FALSE(again.gameChanged);
  EXPECT_EQ(host.game().countedMilestones.size(), 1u);
}

// A turn of some length earns a "finished" notice once the session has
// stayed idle for the settle delay; a new prompt before then cancels it.
TEST(HostPass, AFinishedNoticeComesWhenItIsDue) {
  const Time start = testing::at("2026-12-13T09:00:00Z");
  const std::string id = "claude-code:s1";
  const auto activity = [&](const char* suffix, double seconds, AgentEvent event) {
    return AgentActivity{id + ":" + suffix, id, start + seconds, std::move(event)};
  };
  const std::vector<AgentActivity> turn = {
      activity("start", 0, events::SessionStarted{AgentKind::claudeCode, "/home/u/shop", std::nullopt}),
      activity("prompt", 1, events::PromptSubmitted{"fix the tests"}),
      activity("tool", 20, events::ToolUsed{"Bash", "make test"}),
      activity("end", 45, events::TurnCompleted{}),
  };
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "a new prompt first" : "left idle");
    HostPass host = freshHost(start - 60);
    EXPECT_TRUE(host.pass({turn, {}, {}, {}, {}, start + 46}).notices.empty());
    ASSERT_EQ(host.nextDueAt(), start + 56);
    EXPECT_TRUE(host.collectDue(start + 55.9).empty());
    if (interrupted) {
      const auto next = host.pass({{activity("prompt2", 50, events::PromptSubmitted{"and the docs"})}, {}, {}, {}, {},
                                   start + 50.5});
      EXPECT_TRUE(next.notices.empty());
      EXPECT_TRUE(host.collectDue(start + 56).empty());
      continue;
    }
    const auto due = host.collectDue(start + 56);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].title(), "Claude Code finished");
    EXPECT_EQ(due[0].body(), "shop: Ready for your next prompt");
  }
}

// A run killed mid-turn leaves no end of its turn in its transcript. Once
// the host hears that its agent went, the game no longer counts the session
// as working: a session started a minute later works alone, and the agents'
// minutes stop running for it. A line of the killed run read late still
// counts, and works no more either; a run continuing the session counts and
// works again.
TEST(HostPass, ASessionWhoseRunWentMidTurnWorksNoMoreInTheGame) {
  const Time start = testing::at("2026-12-13T09:00:00Z");
  const std::string killed = "claude-code:killed";
  const std::string other = "claude-code:other";
  const auto activity = [&](const std::string& id, const char* suffix, double seconds, AgentEvent event) {
    return AgentActivity{id + ":" + suffix, id, start + seconds, std::move(event)};
  };
  const auto started = [](const char* folder) {
    return events::SessionStarted{AgentKind::claudeCode, folder, std::nullopt};
  };
  HostPass host = freshHost(start - 60);
  const VessamireState& game = host.game();
  const auto working = [&](const std::string& id) {
    const auto track = game.stats.tracks.find(id);
    return track != game.stats.tracks.end() && track->second.isWorking;
  };
  const auto earnedTwoAtOnce = [&] {
    return std::any_of(game.achievements.begin(), game.achievements.end(),
                       [](const EarnedAchievement& earned) { return earned.id == "two-at-once"; });
  };

  (void)host.pass({{activity(killed, "start", 0, started("/home/u/shop")),
                    activity(killed, "prompt", 1, events::PromptSubmitted{"fix the tests"}),
                    activity(killed, "tool", 10, events::ToolUsed{"Bash", "make test"})},
                   {}, {}, {}, {}, start + 11});
  ASSERT_TRUE(working(killed));

  // Its agent is killed at +20 and found gone at +21.
  const auto gone = host.pass({{}, {}, {}, {}, {}, start + 21, {killed}});
  EXPECT_TRUE(gone.gameChanged);
  EXPECT_FALSE(working(killed));
  EXPECT_EQ(game.offerings.agentMinutes.working(start + 21), 0);

  // Its last tool call, written before the kill, read only now.
  (void)host.pass({{activity(killed, "tool2", 15, events::ToolUsed{"Bash", "make lint"})}, {}, {}, {}, {}, start + 25,
                   {killed}});
  EXPECT_EQ(game.stats.toolCalls, 2);
  EXPECT_FALSE(working(killed));

  // Another session a minute later works alone.
  (void)host.pass({{activity(other, "start", 60, started("/home/u/blog")),
                    activity(other, "prompt", 61, events::PromptSubmitted{"write a post"})},
                   {}, {}, {}, {}, start + 62, {killed}});
  EXPECT_EQ(game.stats.peakWorkingSessions, 1);
  EXPECT_FALSE(earnedTwoAtOnce());
  EXPECT_EQ(game.offerings.agentMinutes.working(start + 62), 1);

  // A new run continues the killed session: its prompt counts, and now two
  // sessions work at once.
  const auto continued = host.pass(
      {{activity(killed, "prompt2", 90, events::PromptSubmitted{"go on"})}, {}, {}, {}, {}, start + 91, {}, {killed}});
  EXPECT_EQ(continued.revived, std::vector<std::string>{killed});
  EXPECT_EQ(game.stats.prompts, 3);
  EXPECT_TRUE(working(killed));
  EXPECT_EQ(game.stats.peakWorkingSessions, 2);
  EXPECT_TRUE(earnedTwoAtOnce());
}

}  // namespace hostPassTests
}  // namespace
}  // namespace vessamire
