// What a host read while it watched was written then, whatever the agent's
// clock stamped it: a question read ten seconds after the start from an
// agent whose clock runs minutes behind (or seconds ahead) alerts, and its
// session, once its agent goes, ends as of then, so its ended row shows.
// A caller that does not say what it read when is judged by the stamps.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Host/HostPass.h"
#include "HostFixtures.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace heardWhileWatchedTests {

using testing::find;
using testing::freshHost;

constexpr Time launched = 800'000'000;
const std::string id = "claude-code:skewed";

struct SkewCase {
  const char* name;
  double skew;         // the agent's clock against the host's
  bool saysWhatItRead;  // the caller marks what it read after its first pass
  bool alerts;
  bool endsNow;  // its end is stamped as of the host's now, not its last word
};

void PrintTo(const SkewCase& c, std::ostream* out) { *out << c.name; }

class HeardWhileWatchedTest : public ::testing::TestWithParam<SkewCase> {};

TEST_P(HeardWhileWatchedTest, ALineReadWhileWatchedCountsAsWrittenThen) {
  const SkewCase& c = GetParam();
  HostPass host = freshHost(launched);
  const auto read = [&](std::vector<AgentActivity> batch, Time now, std::set<std::string> gone = {}) {
    HostPass::Input input{.listened = std::move(batch), .now = now, .gone = std::move(gone)};
    if (c.saysWhatItRead) input.readWhileWatchedFrom = 0;
    return host.pass(std::move(input));
  };
  // The first pass, over what was written before: nothing of this session.
  HostPass::Input first{.now = launched + 1};
  if (c.saysWhatItRead) first.readWhileWatchedFrom = 0;
  (void)host.pass(std::move(first));

  // Ten seconds in, the session starts and asks, stamped by its clock.
  const Time written = launched + 10 + c.skew;
  const auto question = AgentQuestion::make(AgentQuestion::Kind::question, {{std::nullopt, "Which cache?", {}}});
  std::vector<AttentionNotice> notices;
  auto asked = read({AgentActivity{"1", id, written, events::SessionStarted{AgentKind::claudeCode, "/home/u/shop", {}}},
                     AgentActivity{"2", id, written + 0.1, events::PromptSubmitted{"add a cache"}},
                     AgentActivity{"3", id, written + 0.2, events::WaitingForUser{"Which cache?", question}}},
                    launched + 10);
  notices.insert(notices.end(), asked.notices.begin(), asked.notices.end());
  ASSERT_EQ(find(asked.sessions, id)->status, SessionStatus::waitingForUser);
  auto settled = read({}, launched + 12);
  notices.insert(notices.end(), settled.notices.begin(), settled.notices.end());
  EXPECT_EQ(notices.size(), c.alerts ? 1u : 0u);

  // Its agent goes: it ends, as of now where it was heard while watched.
  auto ended = read({}, launched + 20, {id});
  const AgentSession* session = find(ended.sessions, id);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status, SessionStatus::ended);
  if (c.endsNow) {
    EXPECT_GE(session->lastActivityAt, launched + 20);
  } else {
    EXPECT_LT(session->lastActivityAt, launched);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostPass, HeardWhileWatchedTest,
    ::testing::ValuesIn(std::vector<SkewCase>{
        SkewCase{"TenMinutesBehind", -600, true, true, true},
        SkewCase{"NinetySecondsBehind", -90, true, true, true},
        SkewCase{"ThreeSecondsBehind", -3, true, true, true},
        SkewCase{"OnTime", 0, true, true, true},
        SkewCase{"FourSecondsAhead", 4, true, true, true},
        // Without a word of what was read when, the stamps tell.
        SkewCase{"NinetySecondsBehindByItsStamps", -90, false, false, false},
        SkewCase{"OnTimeByItsStamps", 0, false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// A session idle since before the host started, nothing of it heard since,
// whose agent the caller saw going: it ends as of then, so its ended row
// shows. One whose agent the caller did not see going ends as of its last
// word, three minutes before: its row is over.
TEST(HostPass, ASessionSeenGoingEndsAsOfThenHeardOfOrNot) {
  for (const bool seen : {true, false}) {
    SCOPED_TRACE(seen ? "seen going" : "not seen going");
    HostPass host = freshHost(launched);
    const Time written = launched - 180;
    HostPass::Input first{.listened = {AgentActivity{"1", id, written, events::SessionStarted{AgentKind::claudeCode,
                                                                                            "/home/u/shop", {}}},
                                       AgentActivity{"2", id, written + 1, events::PromptSubmitted{"add a cache"}},
                                       AgentActivity{"3", id, written + 9, events::TurnCompleted{}}},
                          .now = launched + 1};
    first.readWhileWatchedFrom = first.listened.size();
    ASSERT_EQ(find(host.pass(std::move(first)).sessions, id)->status, SessionStatus::idle);

    HostPass::Input gone{.now = launched + 60, .gone = {id}};
    gone.readWhileWatchedFrom = 0;
    if (seen) gone.seenGoing = {id};
    const auto ended = host.pass(std::move(gone));
    const AgentSession* session = find(ended.sessions, id);
    if (seen) {
      ASSERT_NE(session, nullptr);
      EXPECT_EQ(session->status, SessionStatus::ended);
      EXPECT_GE(session->lastActivityAt, launched + 60);
    } else if (session) {
      EXPECT_EQ(session->status, SessionStatus::ended);
      EXPECT_LT(session->lastActivityAt, launched);
    }
    EXPECT_TRUE(ended.notices.empty());
  }
}

}  // namespace heardWhileWatchedTests
}  // namespace
}  // namespace vessamire
