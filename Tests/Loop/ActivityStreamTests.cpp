// The background loop, run for real: a thread, the change watch, a
// temporary home. Poll intervals are long where a test shows that a change
// woke the loop (a batch within the patience cannot come from an interval
// five times as long), and short where a test needs passes to come by
// themselves. The loop's thread runs at a lowered priority, so on a busy
// machine a pass may take many seconds: tests wait for batches, never for
// a time.
#include "Listeners/ListeningLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "AgentHome.h"
#include "FileSystemFixtures.h"
#include "Foundation/JsonCoding.h"
#include "Patience.h"
#include "ThreadCalls.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace activityStreamTests {

using namespace std::chrono_literals;
using AgentListeners::ActivityStream;
using testing::AgentHome;
using Clock = std::chrono::steady_clock;

// In seconds: how long a test waits for a batch before it fails.
constexpr double patience = static_cast<double>(testing::patience.count());
// The poll interval of the tests that show a change woke the loop.
constexpr double sleepsLong = 5 * patience;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool eventually(const std::function<bool()>& condition) {
  const auto start = Clock::now();
  while (!condition()) {
    if (secondsSince(start) > patience) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool contains(const std::vector<AgentActivity>& batch, const std::string& id) {
  return std::any_of(batch.begin(), batch.end(), [&](const AgentActivity& activity) { return activity.id == id; });
}

const Json ask = {{"role", "assistant"},
                  {"content", {{{"type", "tool_use"}, {"id", "toolu_1"}, {"name", "AskUserQuestion"},
                                {"input", Json::object()}}}}};

// A session of each waiting agent, with the line that answers it.
struct Waiting {
  const char* agent;
  std::function<std::string(AgentHome&)> write;  // returns the transcript
  std::function<void(AgentHome&)> answer;
};

const Waiting waitingCases[] = {
    {"Claude Code",
     [](AgentHome& home) {
       home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Plan it"}}));
       return home.claudeCode("S", home.claudeCodeLine("assistant", "S", 11, "a1", ask));
     },
     [](AgentHome& home) {
       home.claudeCode("S", home.claudeCodeLine("user", "S", 12, "u2",
                                                {{"content", {{{"type", "tool_result"}, {"tool_use_id", "toolu_1"}}}}}));
     }},
    {"Codex",
     [](AgentHome& home) {
       home.codex("2026-12-12T07-00-00-T", home.codexLine("session_meta", 10, {{"id", "T"}, {"cwd", "/w"}}));
       return home.codex("2026-12-12T07-00-00-T",
                         home.codexLine("response_item", 11,
                                        {{"type", "function_call"}, {"name", "request_user_input_async"}}));
     },
     [](AgentHome& home) {
       home.codex("2026-12-12T07-00-00-T", home.codexLine("event_msg", 12, {{"type", "task_complete"}}));
     }},
};

// A Claude Code session that keeps waiting for the user: a line without
// activities added to its transcript wakes the loop, so a test can end a
// stream with a long poll interval at once instead of sitting out the wait.
class KeptWaiting {
 public:
  explicit KeptWaiting(AgentHome& home) : home_(home) {
    home.claudeCode("W", home.claudeCodeLine("user", "W", 5, "u1", {{"content", "Wait"}}));
    transcript_ = home.claudeCode("W", home.claudeCodeLine("assistant", "W", 6, "a1", ask));
  }
  const std::string& transcript() const { return transcript_; }
  // Cancels the stream and wakes its loop, which then finishes.
  void end(ActivityStream& stream) const {
    stream.cancel();
    home_.claudeCode("W", Json{{"type", "summary"}, {"summary", "nothing to report"}});
    EXPECT_TRUE(eventually([&] { return stream.isFinished(); }));
  }

 private:
  AgentHome& home_;
  std::string transcript_;
};

TEST(ActivityStream, AChangeToAnAwaitedTranscriptStartsTheNextPassAtOnce) {
  for (const auto& test : waitingCases) {
    AgentHome home;
    const KeptWaiting waiting(home);
    const std::string transcript = test.write(home);
    ActivityStream stream(home.configuration(sleepsLong), home.surroundings());
    const auto first = stream.next(patience);
    ASSERT_TRUE(first) << test.agent;
    EXPECT_TRUE(std::any_of(first->begin(), first->end(), [](const AgentActivity& activity) {
      return std::holds_alternative<events::WaitingForUser>(activity.event);
    })) << test.agent;
    // The loop has handed the transcript to the change watch and sleeps.
    ASSERT_TRUE(eventually([&] { return testing::isWatchedByInotify(transcript); })) << test.agent;

    test.answer(home);
    const auto start = Clock::now();
    const auto second = stream.next(patience);
    ASSERT_TRUE(second) << test.agent << ": the write did not wake the loop";
    EXPECT_LT(secondsSince(start), patience) << test.agent;
    EXPECT_TRUE(std::any_of(second->begin(), second->end(), [](const AgentActivity& activity) {
      return std::holds_alternative<events::QuestionAnswered>(activity.event) ||
             std::holds_alternative<events::TurnCompleted>(activity.event);
    })) << test.agent;
    ASSERT_TRUE(testing::isWatchedByInotify(waiting.transcript()));
    waiting.end(stream);
  }
}

TEST(ActivityStream, AWriteToATranscriptNobodyAwaitsWaitsForThePollInterval) {
  AgentHome home;
  const KeptWaiting waiting(home);
  const std::string awaited = waitingCases[0].write(home);
  const std::string busy =
      home.claudeCode("busy", home.claudeCodeLine("user", "busy", 10, "u1", {{"content", "Build it"}}));
  const std::string pi =
      home.pi("pi1", {{"type", "session"}, {"version", 3}, {"id", "pi1"}, {"timestamp", home.iso(20)}, {"cwd", "/w"}});
  ActivityStream stream(home.configuration(sleepsLong), home.surroundings());
  ASSERT_TRUE(stream.next(patience));
  ASSERT_TRUE(eventually([&] { return testing::isWatchedByInotify(awaited); }));
  // Nothing that could wake the loop watches the other two.
  EXPECT_FALSE(testing::isWatchedByInotify(busy));
  EXPECT_FALSE(testing::isWatchedByInotify(pi));

  home.claudeCode("busy", home.claudeCodeLine("assistant", "busy", 11, "a1",
                                              {{"role", "assistant"},
                                               {"content", {{{"type", "text"}, {"text", "Done"}}}},
                                               {"stop_reason", "end_turn"}}));
  home.pi("pi1", {{"type", "message"},
                  {"id", "m1"},
                  {"timestamp", home.iso(21)},
                  {"message", {{"role", "user"}, {"content", {{{"type", "text"}, {"text", "Write docs"}}}}}}});
  // Ten times the settle time: a woken loop would have passed by now.
  EXPECT_FALSE(stream.next(0.4));

  // The awaited transcript's change brings the next pass, which reads the other writes too.
  waitingCases[0].answer(home);
  const auto batch = stream.next(patience);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(contains(*batch, "claude-code:S:toolu_1#answered"));
  EXPECT_TRUE(contains(*batch, "claude-code:busy:a1"));
  EXPECT_TRUE(contains(*batch, "pi:pi1:m1"));
  ASSERT_TRUE(eventually([&] { return testing::isWatchedByInotify(waiting.transcript()); }));
  waiting.end(stream);
}

TEST(ActivityStream, YieldsOnlyNonEmptyBatchesAsFilesAppear) {
  AgentHome home;
  ActivityStream stream(home.configuration(/*pollInterval=*/0.05), home.surroundings());
  EXPECT_FALSE(stream.next(0.3));  // several empty passes yield nothing
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Go"}}));
  const auto batch = stream.next(patience);
  ASSERT_TRUE(batch);
  EXPECT_EQ(testing::names(*batch),
            (std::vector<std::string>{"claude-code:S:start@0 sessionStarted", "claude-code:S:u1 promptSubmitted"}));
}

// The first pass is known to be over even when it found nothing; what it
// found comes from `first`, and a later write from `next` as ever.
TEST(ActivityStream, TheFirstPassComesWhateverItFound) {
  const struct {
    const char* name;
    bool written;  // a transcript before the stream starts
    std::vector<std::string> first;
  } cases[] = {
      {"nothing written", false, {}},
      {"a prompt written", true, {"claude-code:S:start@0 sessionStarted", "claude-code:S:u1 promptSubmitted"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentHome home;
    if (c.written) home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Go"}}));
    ActivityStream stream(home.configuration(/*pollInterval=*/0.05), home.surroundings());
    const auto first = stream.first();
    ASSERT_TRUE(first);
    EXPECT_EQ(testing::names(*first), c.first);
    home.claudeCode("S", home.claudeCodeLine("user", "S", 20, "u2", {{"content", "Again"}}));
    const auto next = stream.next(patience);
    ASSERT_TRUE(next);
    EXPECT_TRUE(contains(*next, "claude-code:S:u2"));
    EXPECT_FALSE(contains(*next, "claude-code:S:u1"));
  }
  // Cancelled before its first pass is taken: nothing.
  AgentHome home;
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Go"}}));
  ActivityStream stream(home.configuration(/*pollInterval=*/0.05), home.surroundings());
  stream.cancel();
  EXPECT_FALSE(stream.first());
}

// Nothing is awaited here, so only the poll interval brings the next pass,
// at whose start the loop finishes; a loop that never stopped would keep
// the destructor for ever.
TEST(ActivityStream, StopsWithinAPollIntervalOfBeingDestroyed) {
  AgentHome home;
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Go"}}));
  auto stream = std::make_unique<ActivityStream>(home.configuration(/*pollInterval=*/0.5), home.surroundings());
  ASSERT_TRUE(stream->next(patience));
  auto destroyed = std::async(std::launch::async, [&] { stream.reset(); });
  // Else the future's destructor still waits, and the test run's own time-out ends it.
  EXPECT_EQ(destroyed.wait_for(testing::patience), std::future_status::ready) << "the loop never stopped";
}

TEST(ActivityStream, AddsNoBatchOnceCancelled) {
  AgentHome home;
  const std::string transcript = waitingCases[0].write(home);
  ActivityStream stream(home.configuration(/*pollInterval=*/0.05), home.surroundings());
  ASSERT_TRUE(stream.next(patience));
  ASSERT_TRUE(eventually([&] { return testing::isWatchedByInotify(transcript); }));

  // A consumer waiting for a batch is released by the cancellation.
  std::optional<std::vector<AgentActivity>> waited = std::vector<AgentActivity>{};
  std::atomic<pid_t> consumerID{0};
  std::thread consumer([&] {
    consumerID = testing::currentThreadID();
    waited = stream.next();
  });
  // Cancelled once the consumer waits (on the stream's condition variable).
  EXPECT_TRUE(eventually([&] { return consumerID != 0; }));
  EXPECT_TRUE(testing::awaitSystemCall(consumerID, SYS_futex));
  stream.cancel();
  consumer.join();
  EXPECT_FALSE(waited);

  waitingCases[0].answer(home);  // would give a batch at the next pass
  ASSERT_TRUE(eventually([&] { return stream.isFinished(); }));
  EXPECT_FALSE(stream.next());
  EXPECT_FALSE(stream.next(0.1));
}

TEST(ActivityStream, ACancelledStreamDropsTheBatchesNotYetTaken) {
  AgentHome home;
  home.claudeCode("S", home.claudeCodeLine("user", "S", 10, "u1", {{"content", "Go"}}));
  std::atomic<int> passes = 0;
  auto configuration = home.configuration(/*pollInterval=*/0.05);
  configuration.warpDatabase = [&]() -> std::optional<std::string> {
    ++passes;
    return std::nullopt;
  };
  ActivityStream stream(configuration, home.surroundings());
  // The second pass begins only after the first one's batch was queued.
  ASSERT_TRUE(eventually([&] { return passes >= 2; }));
  stream.cancel();
  EXPECT_FALSE(stream.next(0));
  ASSERT_TRUE(eventually([&] { return stream.isFinished(); }));
  EXPECT_FALSE(stream.next(0));
}

}  // namespace activityStreamTests
}  // namespace
}  // namespace vessamire
