// Codex 0.171 continued by a second run, through HostPass in the order it
// wrote: `codex exec` (lines 1-14 of its rollout, the process then exits),
// then `codex exec resume --last` 3.7 s later appending to the same file
// (lines 15-31). Without hooks the host learns that the first run's process
// went from the process table (`gone`); the second run's lines must bring
// the session back. The second run's reply is made 40 s longer, as a real
// reply may take, so that its end is worth an alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Host/HostPass.h"
#include "HostFixtures.h"
#include "Listeners/CodexSessionParser.h"
#include "Listeners/TranscriptListener.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace resumedSessionTests {

using testing::find;
using testing::freshHost;
using testing::TemporaryDirectory;

const std::string resumedThread = "01a271a9-7dea-7221-8297-c3ffe2a746c9";
const std::string resumedID = "codex:" + resumedThread;
const std::string resumedFile = "sessions/2026/12/13/rollout-2026-12-13T23-07-43-" + resumedThread + ".jsonl";
constexpr size_t firstRunEnds = 14;
constexpr size_t secondPrompt = 19;  // the second run's prompt is told
constexpr size_t replyFrom = 20;  // the second run's lines from here on come 40 s later
constexpr double longerReply = 40;

struct RolloutLine {
  std::string text;
  Time at = 0;
};

std::vector<RolloutLine> resumedRollout() {
  std::vector<RolloutLine> lines;
  const auto texts = testing::hostFixtureLines("codex-0.171-exec-resumed.jsonl");
  EXPECT_EQ(texts.size(), 31u);
  for (size_t number = 1; number <= texts.size(); ++number) {
    auto value = json::parse(texts[number - 1]);
    EXPECT_TRUE(value) << number;
    if (!value) continue;
    Time at = parseInternetDateTime(value->at("timestamp").get<std::string>(), true).value_or(0);
    if (number >= replyFrom) {
      at += longerReply;
      (*value)["timestamp"] = internetDateTimeText(at);
    }
    lines.push_back({number >= replyFrom ? json::write(*value) : texts[number - 1], at});
  }
  return lines;
}

// The rollout written line by line into a temporary home, with a pass of
// the host whenever the test says.
class RolloutReplay {
 public:
  explicit RolloutReplay(Time launchedAt)
      : listener_(home_ / "sessions", std::make_unique<CodexSessionParser>(ToolCatalog::standard()), 1e12),
        host_(freshHost(launchedAt)) {}

  // Lines `from` to `to` (numbered from 1) written, then a pass a tenth of a
  // second after the last of them.
  HostPass::Outcome write(size_t from, size_t to, const std::set<std::string>& gone,
                          const std::set<std::string>& continued = {}) {
    for (size_t number = from; number <= to; ++number) home_.append(resumedFile, lines_[number - 1].text + "\n");
    return passAt(lines_[to - 1].at + 0.1, gone, continued);
  }

  HostPass::Outcome passAt(Time now, const std::set<std::string>& gone, const std::set<std::string>& continued = {}) {
    auto outcome = host_.pass({listener_.poll(now), {}, {}, {}, {}, now, gone, continued});
    notices_.insert(notices_.end(), outcome.notices.begin(), outcome.notices.end());
    return outcome;
  }

  Time at(size_t number) const { return lines_[number - 1].at; }
  size_t noticesOf(const std::string& session) const {
    return static_cast<size_t>(std::count_if(notices_.begin(), notices_.end(),
                                             [&](const AttentionNotice& notice) { return notice.sessionID == session; }));
  }

 private:
  std::vector<RolloutLine> lines_ = resumedRollout();
  TemporaryDirectory home_;
  TranscriptListener listener_;
  HostPass host_;
  std::vector<AttentionNotice> notices_;
};

SessionStatus rolloutStatus(const HostPass::Outcome& outcome) {
  const AgentSession* session = find(outcome.sessions, resumedID);
  EXPECT_NE(session, nullptr);
  return session ? session->status : SessionStatus::ended;
}

TEST(ResumedSession, ASessionItsAgentContinuesWorksAgainAlertsAndEndsWhenTheNewRunGoes) {
  RolloutReplay replay(resumedRollout().front().at - 60);
  EXPECT_EQ(rolloutStatus(replay.write(1, firstRunEnds, {})), SessionStatus::idle);
  // The first run's process is found gone: the session ends, without a notice.
  const Time found = replay.at(firstRunEnds) + 1.5;
  auto ended = replay.passAt(found, {resumedID});
  EXPECT_EQ(rolloutStatus(ended), SessionStatus::ended);
  EXPECT_TRUE(ended.revived.empty());

  // The second run's first lines up to its prompt, with the caller telling
  // that a new run continues it: the session works again from them.
  auto again = replay.write(firstRunEnds + 1, secondPrompt, {}, {resumedID});

  EXPECT_EQ(rolloutStatus(again), SessionStatus::working);
  EXPECT_EQ(again.revived, std::vector<std::string>{resumedID});
  EXPECT_EQ(find(again.sessions, resumedID)->lastActivityAt, replay.at(secondPrompt));

  // The caller forgets the old process; the long reply finishes and alerts.
  EXPECT_EQ(rolloutStatus(replay.write(secondPrompt + 1, 22, {})), SessionStatus::working);
  EXPECT_EQ(replay.noticesOf(resumedID), 0u);
  EXPECT_EQ(rolloutStatus(replay.write(23, 31, {})), SessionStatus::idle);
  (void)replay.passAt(replay.at(31) + 60, {});
  EXPECT_EQ(replay.noticesOf(resumedID), 1u) << "the continued session's long turn raised no notice";

  // The second run's process goes too: ended again, and no line it wrote
  // before brings it back.
  auto endedAgain = replay.passAt(replay.at(31) + 70, {resumedID});
  EXPECT_EQ(rolloutStatus(endedAgain), SessionStatus::ended);
  EXPECT_TRUE(endedAgain.revived.empty());
  EXPECT_EQ(rolloutStatus(replay.passAt(replay.at(31) + 72, {resumedID})), SessionStatus::ended);
}

// Whether a line comes from a run that continues the session is the
// caller's word, never the line's stamp: lines a new run stamped before
// the host heard the first run had gone (an agent's clock behind, or a run
// started at once) bring the session back when the caller says a run
// continues it, and lines stamped later bring nothing back without that.
TEST(ResumedSession, TheCallerSaysWhichRunContinuesASessionWhateverTheStamps) {
  {
    RolloutReplay replay(resumedRollout().front().at - 60);
    (void)replay.write(1, firstRunEnds, {});
    // Heard gone only after the second run had stamped its first lines.
    auto ended = replay.passAt(replay.at(secondPrompt) + 5, {resumedID});
    EXPECT_EQ(rolloutStatus(ended), SessionStatus::ended);
    auto again = replay.write(firstRunEnds + 1, secondPrompt, {}, {resumedID});
    EXPECT_EQ(rolloutStatus(again), SessionStatus::working);
    EXPECT_EQ(again.revived, std::vector<std::string>{resumedID});
  }
  {
    RolloutReplay replay(resumedRollout().front().at - 60);
    (void)replay.write(1, firstRunEnds, {});
    (void)replay.passAt(replay.at(firstRunEnds) + 1.5, {resumedID});
    // Stamped after, but the caller knows no run that continues it.
    auto still = replay.write(firstRunEnds + 1, secondPrompt, {resumedID});
    EXPECT_EQ(rolloutStatus(still), SessionStatus::ended);
    EXPECT_TRUE(still.revived.empty());
    EXPECT_EQ(replay.noticesOf(resumedID), 0u);
  }
}

// A host started five minutes after the first run was killed mid-turn
// (after line 10), told at its first pass that the agent has gone: the
// session never shows working, and it has been ended since its last line.
TEST(ResumedSession, AHostStartedAfterItsAgentWentShowsItEndedSinceItsLastWord) {
  const Time restart = resumedRollout()[9].at + 300;
  RolloutReplay replay(restart);
  auto first = replay.write(1, 10, {resumedID});
  ASSERT_NE(find(first.sessions, resumedID), nullptr);
  EXPECT_EQ(rolloutStatus(first), SessionStatus::ended);
  // The same lines without the word that the agent went: what it did last.
  RolloutReplay unaware(restart);
  const auto working = unaware.write(1, 10, {});
  ASSERT_NE(find(working.sessions, resumedID), nullptr);
  EXPECT_EQ(find(working.sessions, resumedID)->status, SessionStatus::working);
  EXPECT_EQ(find(first.sessions, resumedID)->lastActivityAt, find(working.sessions, resumedID)->lastActivityAt);
  EXPECT_TRUE(first.revived.empty());
  EXPECT_EQ(rolloutStatus(replay.passAt(restart + 5, {resumedID})), SessionStatus::ended);
  EXPECT_EQ(replay.noticesOf(resumedID), 0u);
}

}  // namespace resumedSessionTests
}  // namespace
}  // namespace vessamire
