// Claude Code 2.1.346 with its hooks installed, replayed through HostPass in
// the order it really wrote: every transcript line when it reached the disk
// and every version of its lifecycle report file when lumbra-hook stored
// it. Two turns: an AskUserQuestion answered in Claude Code's own dialog,
// then a Bash command held for permission. Each pass reads what was written
// since the last, as a host does; a report file holds only its newest
// report, so a pass sees only the reports still there when it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Achievements/AchievementCatalogue.h"
#include "Foundation/Calendar.h"
#include "Foundation/Json.h"
#include "Foundation/StableOrder.h"
#include "Host/HostPass.h"
#include "HostFixtures.h"
#include "Lifecycle/LifecycleReport.h"
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/CodexSessionParser.h"
#include "Listeners/TranscriptListener.h"
#include "TemporaryDirectory.h"
#include "TimeFixtures.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hookedReplayTests {

using testing::TemporaryDirectory;

const std::string claudeSession = "claude-code:67308d64-a83a-41ba-a100-46516eb451c6";
const std::string askedQuestion = "Which name should the file get?";

using testing::find;
using testing::freshHost;
using testing::linesOf;

std::string recorded(const std::string& name) { return testing::hostFixture(name); }

// One thing the agent wrote, `at` seconds into the recording.
struct Written {
  double at = 0;
  std::optional<std::string> line;             // a transcript line
  std::optional<LifecycleReport> report;       // the report file's new content
};

std::vector<Written> liveRecording() {
  std::vector<Written> written;
  std::istringstream lines(recorded("claude-code-2.1.346-hooked-question.live.jsonl"));
  for (std::string text; std::getline(lines, text);) {
    const auto event = json::parse(text);
    if (!event) ADD_FAILURE() << text;
    if (!event) continue;
    Written item{(*event)["at"].get<double>(), std::nullopt, std::nullopt};
    if (event->contains("transcript")) {
      item.line = json::write((*event)["transcript"]);
    } else {
      auto report = json::decode<LifecycleReport>((*event)["report"]);
      if (!report) ADD_FAILURE() << text;
      if (!report) continue;
      item.report = std::move(*report);
    }
    written.push_back(std::move(item));
  }
  return written;
}

// The recording written into a temporary home as it happened, passes run
// whenever the test says; the report of the session is whatever the file
// holds at that moment.
class Replay {
 public:
  Replay(std::vector<Written> recording, std::set<AgentKind> enabled, Time launchedAt = start - 60)
      : recording_(std::move(recording)),
        enabled_(std::move(enabled)),
        listener_(home_ / ".claude/projects", std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()),
                  1e12),
        host_(freshHost(launchedAt)) {}

  // Sessions start at the first report's time; `at` counts from there.
  static constexpr Time start = 818863709.5052023;

  // Writes everything recorded up to `at` and runs one pass then.
  HostPass::Outcome passAt(double at, std::set<std::string> gone = {}, std::set<std::string> continued = {}) {
    for (; next_ < recording_.size() && recording_[next_].at <= at; ++next_) {
      const Written& item = recording_[next_];
      if (item.line) home_.append(".claude/projects/-home-u-work-bravo/67308d64-a83a-41ba-a100-46516eb451c6.jsonl",
                                  *item.line + "\n");
      if (item.report) report_ = item.report;
    }
    std::vector<LifecycleReport> reports;
    if (report_) reports.push_back(*report_);
    auto outcome = host_.pass(
        {listener_.poll(start + at), reports, {}, {}, enabled_, start + at, std::move(gone), std::move(continued)});
    for (const auto& notice : outcome.notices) notices_.push_back(notice);
    return outcome;
  }

  // One pass after each thing written, then the ends of the due notices.
  void passAfterEach() {
    for (size_t index = next_; index < recording_.size(); ++index) (void)passAt(recording_[index].at);
    (void)passAt(recording_.back().at + 60);
  }

  HostPass& host() { return host_; }
  const std::vector<AttentionNotice>& notices() const { return notices_; }

 private:
  std::vector<Written> recording_;
  std::set<AgentKind> enabled_;
  TemporaryDirectory home_;
  TranscriptListener listener_;
  HostPass host_;
  size_t next_ = 0;
  std::optional<LifecycleReport> report_;
  std::vector<AttentionNotice> notices_;
};

const std::set<AgentKind> claudeHooks = {AgentKind::claudeCode};

// The recording with the AskUserQuestion's lines reaching the disk before
// the hooks reported the question: the other order a live agent may take.
std::vector<Written> lineBeforeReports() {
  auto recording = liveRecording();
  for (auto& item : recording) {
    if (item.at == 4.0661) item.at = 3.9;
  }
  stableSort(recording, [](const Written& a, const Written& b) { return a.at < b.at; });
  return recording;
}

// With the permission request on screen or left to Claude Code's dialog
// (no prompt in the host either way here), the waiting session carries the
// question its transcript asked, whichever was read first.
TEST(HookedReplay, AWaitingSessionKeepsItsQuestionWhicheverIsReadFirst) {
  const struct {
    const char* name;
    std::vector<Written> recording;
    std::vector<double> passes;
  } cases[] = {
      {"reports first, a pass after each", liveRecording(), {3.97, 4.04, 4.07}},
      {"reports and line in one pass", liveRecording(), {4.07}},
      {"line first, a pass after each", lineBeforeReports(), {3.91, 3.97, 4.04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(c.recording, claudeHooks);
    (void)replay.passAt(2);
    HostPass::Outcome last;
    for (double at : c.passes) last = replay.passAt(at);
    const AgentSession* session = find(last.sessions, claudeSession);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::waitingForUser);
    ASSERT_TRUE(session->question.has_value());
    ASSERT_EQ(session->question->parts.size(), 1u);
    EXPECT_EQ(session->question->parts[0].text, askedQuestion);
    EXPECT_EQ(session->question->parts[0].options.size(), 2u);
    ASSERT_EQ(replay.notices().size(), 1u) << "the hooks' wait alerts once";
    EXPECT_EQ(replay.notices()[0].title(), "Claude Code needs you");

    // Answered in Claude Code's dialog: the tool's end and its result.
    const auto answered = replay.passAt(13.5);
    session = find(answered.sessions, claudeSession);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::working);
    EXPECT_FALSE(session->question.has_value());
  }
}

// The recording as lumbra-hook stores it now: each permission request's
// report made again from the hook's input for the tool it was asked for
// (AskUserQuestion in the first turn, Bash in the second).
std::vector<Written> storedNow(std::vector<Written> recording) {
  for (auto& item : recording) {
    if (!item.report || item.report->event != LifecycleEvent::permissionRequest) continue;
    const std::string tool = item.at < 10 ? "AskUserQuestion" : "Bash";
    const std::string input = R"({"session_id":")" + item.report->nativeSessionID + R"(","cwd":")" +
                              item.report->workingDirectory +
                              R"(","hook_event_name":"PermissionRequest","tool_name":")" + tool + R"("})";
    const auto stored = LifecycleReport::normalize(input, AgentKind::claudeCode, {}, {}, item.report->observedAt);
    if (!stored) ADD_FAILURE() << input;
    if (stored) item.report->event = stored->event;
  }
  return recording;
}

struct NoticeCase {
  const char* name;
  std::vector<Written> recording;
  std::vector<double> passes;
};

// Claude Code reports an AskUserQuestion twice, about 100 ms apart: the
// question, then the permission request for the question tool; the report
// file keeps only the newer, and the transcript's line comes before, between
// or after. Whichever the host reads first, the wait is a question: its one
// notice says so, and so does the session while it waits.
TEST(HookedReplay, AQuestionsNoticeSaysItIsAQuestionWhicheverIsReadFirst) {
  const NoticeCase cases[] = {
      {"reports first, a pass after each", liveRecording(), {3.97, 4.04, 4.07}},
      {"the question's report replaced before a pass, the line after", storedNow(liveRecording()), {4.04, 4.07}},
      {"the question's report replaced before a pass, read with the line", liveRecording(), {4.07}},
      {"the same, as lumbra-hook stores it now", storedNow(liveRecording()), {4.07}},
      {"line first, a pass after each", lineBeforeReports(), {3.91, 3.97, 4.04}},
      {"line first, the question's report replaced before a pass", lineBeforeReports(), {3.91, 4.04}},
      {"line first, the question's report replaced, as lumbra-hook stores it now", storedNow(lineBeforeReports()),
       {3.91, 4.04}},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(c.recording, claudeHooks);
    (void)replay.passAt(2);
    for (double at : c.passes) {
      const auto outcome = replay.passAt(at);
      const AgentSession* session = find(outcome.sessions, claudeSession);
      ASSERT_NE(session, nullptr);
      if (session->status != SessionStatus::waitingForUser) continue;
      EXPECT_EQ(session->lastActivitySummary, "Question for you") << "at " << at;
    }
    const auto again = replay.passAt(c.passes.back());
    const AgentSession* session = find(again.sessions, claudeSession);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::waitingForUser);
    ASSERT_EQ(replay.notices().size(), 1u);
    EXPECT_EQ(replay.notices()[0].title(), "Claude Code needs you");
    EXPECT_EQ(replay.notices()[0].body(), "bravo: Question for you");
  }
}

// The Bash command held for permission in the second turn is a tool's
// permission, whichever of its reports the host reads.
TEST(HookedReplay, AToolsPermissionSaysPermissionNeeded) {
  const NoticeCase cases[] = {
      {"a pass after each", liveRecording(), {76.7, 77.75, 77.85, 77.9}},
      {"the tool's report replaced before a pass", liveRecording(), {76.7, 77.9}},
      {"as lumbra-hook stores it now", storedNow(liveRecording()), {76.7, 77.9}},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(c.recording, claudeHooks);
    (void)replay.passAt(20);
    const size_t before = replay.notices().size();
    HostPass::Outcome last;
    for (double at : c.passes) last = replay.passAt(at);
    const AgentSession* session = find(last.sessions, claudeSession);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status, SessionStatus::waitingForUser);
    EXPECT_EQ(session->lastActivitySummary, "Permission needed");
    ASSERT_EQ(replay.notices().size(), before + 1);
    EXPECT_EQ(replay.notices().back().body(), "bravo: Permission needed");
  }
}

// Claude Code killed at its permission prompt: the ended session shows what
// it last did, the command it asked for, not the wait's reason, which on an
// ended row would read as a wait still open.
TEST(HookedReplay, AnEndedSessionShowsWhatItLastDidNotItsWait) {
  Replay replay(liveRecording(), claudeHooks);
  (void)replay.passAt(77.9);
  const auto before = replay.passAt(78.5);
  const AgentSession* waiting = find(before.sessions, claudeSession);
  ASSERT_NE(waiting, nullptr);
  ASSERT_EQ(waiting->status, SessionStatus::waitingForUser);
  const auto gone = replay.passAt(79, {claudeSession});
  const AgentSession* session = find(gone.sessions, claudeSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status, SessionStatus::ended);
  ASSERT_TRUE(session->lastActivitySummary.has_value());
  EXPECT_NE(session->lastActivitySummary->find("touch w4-queue-b.txt"), std::string::npos)
      << *session->lastActivitySummary;
}

// What the session did shows as its transcript tells it, hooks or not.
TEST(HookedReplay, ASessionWithHooksShowsWhatItLastDid) {
  Replay replay(liveRecording(), claudeHooks);
  for (double at : {76.7, 77.8}) (void)replay.passAt(at);
  const auto working = replay.passAt(77.86);
  const AgentSession* session = find(working.sessions, claudeSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status, SessionStatus::working);
  ASSERT_TRUE(session->lastActivitySummary.has_value());
  EXPECT_NE(*session->lastActivitySummary, "User prompt");
  EXPECT_NE(session->lastActivitySummary->find("touch w4-queue-b.txt"), std::string::npos)
      << *session->lastActivitySummary;
}

// The recording with every report that its transcript's line followed
// within half a second read after that line instead: the other order a
// live agent may take, for every step at once.
std::vector<Written> linesBeforeReports() {
  auto recording = liveRecording();
  for (auto& item : recording) {
    if (!item.report) continue;
    double after = item.at;
    for (const auto& line : recording) {
      if (line.line && line.at > item.at && line.at <= item.at + 0.5) after = std::max(after, line.at + 0.001);
    }
    item.at = after;
  }
  stableSort(recording, [](const Written& a, const Written& b) { return a.at < b.at; });
  return recording;
}

// What was written up to `cut` seconds, then a report of `event` that the
// recording lacks, stored at `at` (for none, nothing more).
std::vector<Written> upTo(std::vector<Written> recording, double cut, std::optional<LifecycleEvent> event, double at) {
  std::erase_if(recording, [&](const Written& item) { return item.at > cut; });
  if (!event) return recording;
  LifecycleReport report = *std::find_if(recording.begin(), recording.end(), [](const Written& item) {
                              return item.report.has_value();
                            })->report;
  report.id.bytes[15] ^= 0x5a;
  report.event = *event;
  report.observedAt = Replay::start + at;
  recording.push_back({at, std::nullopt, std::move(report)});
  return recording;
}

// The first prompt's line reaches the disk: from then on the transcript
// has told what the session did.
constexpr double firstPromptRead = 1.9585;

// What an idle or ended session shows is what its transcript says it last
// did, its last prompt or tool call, the same live and in a host started
// afterwards (everything read in its first pass), whichever of a report and
// its line was read first: never the hooks' bare words, never nothing.
TEST(HookedReplay, ASessionShowsWhatItsTranscriptSaysItLastDid) {
  const std::string bash = "touch w4-queue-b.txt";
  const std::string question = "AskUserQuestion";  // the tool's call, its input no summary
  const struct {
    const char* name;
    double cut;                             // written up to here
    std::optional<LifecycleEvent> event;    // then this report, at `at`
    double at;
    bool gone;                              // then its agent goes
    SessionStatus status;
    std::string shown;
  } cases[] = {
      {"killed working on its prompt", 76.8, std::nullopt, 0, true, SessionStatus::ended, "go"},
      {"killed once its prompt was answered", 76.8, LifecycleEvent::stop, 77.2, true, SessionStatus::ended, "go"},
      {"killed running its Bash command", 77.86, std::nullopt, 0, true, SessionStatus::ended, bash},
      {"killed at its Bash command's permission", 78.5, std::nullopt, 0, true, SessionStatus::ended, bash},
      {"ended by SessionEnd after its answered question", 14.5, LifecycleEvent::sessionEnd, 20, false,
       SessionStatus::ended, question},
      {"ended by SessionEnd after its Bash turn, its agent gone", 81, LifecycleEvent::sessionEnd, 85, true,
       SessionStatus::ended, bash},
      {"idle after its answered question", 14.5, std::nullopt, 0, false, SessionStatus::idle, question},
      {"idle after its Bash turn", 81, std::nullopt, 0, false, SessionStatus::idle, bash},
  };
  const struct {
    const char* name;
    std::vector<Written> (*recording)();
  } orders[] = {{"reports first", liveRecording}, {"lines first", linesBeforeReports}};
  const auto generic = [](const AgentSession& session) {
    return !session.lastActivitySummary || session.lastActivitySummary->empty() ||
           *session.lastActivitySummary == "Agent activity" || *session.lastActivitySummary == "User prompt";
  };
  for (const auto& c : cases) {
    for (const auto& order : orders) {
      SCOPED_TRACE(std::string(c.name) + ", " + order.name);
      const auto recording = upTo(order.recording(), c.cut, c.event, c.at);
      const double end = std::max(c.cut, c.at) + 1;
      const std::set<std::string> gone = c.gone ? std::set<std::string>{claudeSession} : std::set<std::string>{};

      // A pass after each thing written; the first that shows too little.
      Replay live(recording, claudeHooks);
      std::optional<std::string> lacking;
      for (const Written& item : recording) {
        const auto outcome = live.passAt(item.at);
        const AgentSession* session = find(outcome.sessions, claudeSession);
        if (lacking || item.at < firstPromptRead || !session || !generic(*session)) continue;
        lacking = "at " + std::to_string(item.at) + ": " + session->lastActivitySummary.value_or("nothing");
      }
      EXPECT_EQ(lacking, std::nullopt);
      const auto last = live.passAt(end, gone);
      const AgentSession* session = find(last.sessions, claudeSession);
      ASSERT_NE(session, nullptr);
      EXPECT_EQ(session->status, c.status);
      EXPECT_EQ(session->lastActivitySummary, c.shown) << "live";

      Replay restarted(recording, claudeHooks, Replay::start + end);
      const auto first = restarted.passAt(end, gone);
      session = find(first.sessions, claudeSession);
      ASSERT_NE(session, nullptr);
      EXPECT_EQ(session->status, c.status);
      EXPECT_EQ(session->lastActivitySummary, c.shown) << "after a restart";
    }
  }
}

struct Counted {
  int64_t sessions = 0, prompts = 0, toolCalls = 0;
  size_t achievements = 0;
  bool operator==(const Counted&) const = default;
};

Counted counted(const VessamireState& game) {
  return {game.stats.sessions, game.stats.prompts, game.stats.toolCalls, game.achievements.size()};
}

// The game counts what the transcript holds: two prompts, two tool calls
// (the question and the Bash command), one session, whether the hooks are
// installed or not and however often the host looked.
TEST(HookedReplay, TheGameCountsWhatTheTranscriptHolds) {
  Replay plain(liveRecording(), {});
  (void)plain.passAt(200);
  const Counted expected = counted(plain.host().game());
  EXPECT_EQ(expected.sessions, 1);
  EXPECT_EQ(expected.prompts, 2);
  EXPECT_EQ(expected.toolCalls, 2);

  Replay eachStep(liveRecording(), claudeHooks);
  eachStep.passAfterEach();
  EXPECT_EQ(counted(eachStep.host().game()), expected);

  // A pass every few seconds: most reports are replaced before they are read.
  Replay seldom(liveRecording(), claudeHooks);
  for (double at = 0; at < 200; at += 3.3) (void)seldom.passAt(at);
  EXPECT_EQ(counted(seldom.host().game()), expected);
}

// Claude Code killed while its permission request waited: once its process
// is known gone the session ends, without a notice, and a host started
// afterwards never shows it waiting.
TEST(HookedReplay, ASessionWhoseAgentHasGoneEnds) {
  // Killed at 78.5 s: the rest of the recording is written 30 s later, by
  // a second run that continues the session under its id (claude --continue).
  std::vector<Written> killed = liveRecording();
  for (Written& item : killed) {
    if (item.at > 78.5) item.at += 30;
  }
  Replay replay(killed, claudeHooks);
  (void)replay.passAt(77.9);
  const size_t noticesBefore = replay.notices().size();
  const auto waiting = replay.passAt(78.5);
  ASSERT_NE(find(waiting.sessions, claudeSession), nullptr);
  EXPECT_EQ(find(waiting.sessions, claudeSession)->status, SessionStatus::waitingForUser);

  const auto gone = replay.passAt(79, {claudeSession});
  const AgentSession* session = find(gone.sessions, claudeSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status, SessionStatus::ended);
  EXPECT_FALSE(session->question.has_value());
  EXPECT_EQ(replay.notices().size(), noticesBefore);
  EXPECT_EQ(find(replay.passAt(90, {claudeSession}).sessions, claudeSession)->status, SessionStatus::ended);
  EXPECT_FALSE(replay.host().nextDueAt().has_value());

  // Its lines alone, read while it is gone, bring nothing back: a line
  // says nothing of which run wrote it, whatever its stamp.
  EXPECT_EQ(find(replay.passAt(killed.back().at - 1, {claudeSession}).sessions, claudeSession)->status,
            SessionStatus::ended);
  // The caller finds a second run continuing it: it is back in that pass,
  // before the watch has matched its new process.
  const auto continued = replay.passAt(killed.back().at, {}, {claudeSession});
  EXPECT_EQ(continued.revived, std::vector<std::string>{claudeSession});
  session = find(continued.sessions, claudeSession);
  ASSERT_NE(session, nullptr);
  EXPECT_NE(session->status, SessionStatus::ended);

  // A host started later reads the same files at once.
  std::vector<Written> recording = liveRecording();
  std::erase_if(recording, [](const Written& item) { return item.at > 77.9; });
  Replay restarted(recording, claudeHooks);
  const auto first = restarted.passAt(120, {claudeSession});
  session = find(first.sessions, claudeSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status, SessionStatus::ended);
  EXPECT_TRUE(restarted.notices().empty());
}

// The recording with the second turn's command allowed, so that nothing is
// asked in that turn, and its end (the Stop report and the lines after it)
// `later` seconds later.
std::vector<Written> commandAllowed(std::vector<Written> recording, double later) {
  std::erase_if(recording, [](const Written& item) {
    return item.report && item.report->event == LifecycleEvent::permissionRequest && item.at > 70;
  });
  for (Written& item : recording) {
    if (item.at > 80.5) {
      item.at += later;
      if (item.report) item.report->observedAt += later;
      if (item.line) {
        auto line = json::parse(*item.line);
        if (line && line->contains("timestamp")) {
          (*line)["timestamp"] = internetDateTimeText(testing::at((*line)["timestamp"].get<std::string>().c_str()) + later);
          item.line = json::write(*line);
        }
      }
    }
  }
  return recording;
}

// In the second turn, with nothing asked, Claude Code stores each report a
// moment before the transcript line it goes with, and stamps that line a
// moment before the report. Whichever of them a pass reads first, the turn
// begins with its prompt and works until its Stop: a turn of four seconds,
// a minute after the first turn's answer, is too short to say it finished;
// one of 44 seconds says so once.
TEST(HookedReplay, ATurnFinishesByItsOwnLengthWhicheverOfItsReportsAndLinesIsReadFirst) {
  struct Order {
    const char* name;
    bool linesFirst;
    std::vector<double> passes;  // up to the turn's end, then at its end
  };
  const Order orders[] = {
      {"the prompt's report read first", false, {76.7, 76.8, 79.9}},
      {"each report read before its line", false, {76.7, 76.8, 77.8, 77.9, 79.85, 79.95}},
      {"each report read with its line", false, {76.8, 77.9, 79.95}},
      {"each line read before its report", true, {76.79, 77.8, 79.9}},
  };
  for (const double later : {0.0, 40.0}) {
    for (const Order& order : orders) {
      SCOPED_TRACE(std::string(order.name) + (later > 0 ? ", a long turn" : ", a short turn"));
      auto recording = commandAllowed(liveRecording(), later);
      if (order.linesFirst) recording = commandAllowed(linesBeforeReports(), later);
      Replay replay(recording, claudeHooks);
      // Watched from the first prompt on: the transcript has spoken for the
      // session since its report was stored.
      for (double at : {2.0, 20.0}) (void)replay.passAt(at);
      const size_t before = replay.notices().size();
      for (double at : order.passes) (void)replay.passAt(at);
      for (double at : {80.9, 81.0}) (void)replay.passAt(at + later);
      const auto settled = replay.passAt(later + 140);
      const AgentSession* session = find(settled.sessions, claudeSession);
      ASSERT_NE(session, nullptr);
      EXPECT_EQ(session->status, SessionStatus::idle);
      std::vector<std::string> notices;
      for (size_t index = before; index < replay.notices().size(); ++index) {
        notices.push_back(replay.notices()[index].title() + ": " + replay.notices()[index].body());
      }
      EXPECT_EQ(notices, later > 0 ? std::vector<std::string>{"Claude Code finished: bravo: Ready for your next prompt"}
                                   : std::vector<std::string>{});
    }
  }
}

// ---- Codex ----

const std::string codexThread = "01a26e14-cd49-7362-a428-9e3b3accefef";

LifecycleReport codexReport(LifecycleEvent event, Time observedAt, uint8_t tag) {
  LifecycleReport report;
  report.id = UUID{};
  report.id.bytes[15] = tag;
  report.agent = AgentKind::codex;
  report.nativeSessionID = codexThread;
  report.workingDirectory = "/home/u/project/work";
  report.event = event;
  report.observedAt = observedAt;
  return report;
}

// Codex's hooks report the prompt before its rollout shows it, and the
// turn's end: the game counts the one prompt once.
TEST(HookedReplay, CodexWithItsHooksCountsItsPromptOnce) {
  const auto lines = testing::hostFixtureLines("codex-0.171-question-answered.jsonl");
  const std::string file = "sessions/2026/12/13/rollout-2026-12-13T06-26-00-" + codexThread + ".jsonl";
  const Time prompted = testing::at("2026-12-13T06:26:27.2Z");
  const Time ended = testing::at("2026-12-13T06:26:31.3Z");
  const struct {
    const char* name;
    std::set<AgentKind> enabled;
  } cases[] = {{"without hooks", {}}, {"with hooks", {AgentKind::codex}}};
  std::optional<Counted> first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory home;
    TranscriptListener listener(home / "sessions", std::make_unique<CodexSessionParser>(ToolCatalog::standard()), 1e12);
    HostPass host = freshHost(prompted - 60);
    home.write(file, linesOf(lines, 1, 3));
    (void)host.pass({listener.poll(prompted), {codexReport(LifecycleEvent::userPromptSubmit, prompted, 1)}, {}, {},
                     c.enabled, prompted});
    home.append(file, linesOf(lines, 4, 20));
    (void)host.pass({listener.poll(ended), {codexReport(LifecycleEvent::stop, ended, 2)}, {}, {}, c.enabled, ended});
    const Counted now = counted(host.game());
    EXPECT_EQ(now.prompts, 1);
    EXPECT_EQ(now.sessions, 1);
    if (first) {
      EXPECT_EQ(now, *first);
    }
    first = now;
  }
}

}  // namespace hookedReplayTests
}  // namespace
}  // namespace vessamire
