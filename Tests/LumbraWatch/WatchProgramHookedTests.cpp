// lumbra-watch with Claude Code's hooks installed, fed a real session as it
// was recorded: every transcript line and every version of its lifecycle
// report file in the order Claude Code 2.1.346 and lumbra-hook wrote them,
// the gaps shortened. What the JSON lines say and what the game counted
// must be what the transcript holds.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "PipedWatch.h"
#include "Platform/Clock.h"
#include "Platform/Processes.h"
#include "Platform/UUID.h"
#include "ProgramRun.h"
#include "SpawnedProcess.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramHookedTests {

using testing::eventually;
using testing::jsonLines;
using testing::ProgramRun;
using testing::sessionLines;
using testing::WatchHome;
using testing::watchProgram;

const std::string nativeSession = "67308d64-a83a-41ba-a100-46516eb451c6";
const std::string sessionID = "claude-code:" + nativeSession;
constexpr Time recordingStart = 818863709.5052023;

struct Recorded {
  double at = 0;
  Json event;
};

std::vector<Recorded> recording() {
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/Tests/Host/Fixtures/claude-code-2.1.346-hooked-question.live.jsonl",
                     std::ios::binary);
  std::vector<Recorded> events;
  for (std::string line; std::getline(file, line);) {
    Json event = Json::parse(line);
    events.push_back({event.at("at").get<double>(), std::move(event)});
  }
  EXPECT_EQ(events.size(), 65u) << "the fixture is missing";
  return events;
}

// "2026-12-13T14:08:31.270Z" moved by `shift` seconds.
std::string shifted(const std::string& stamp, double shift) {
  const auto parsed = parseISO8601(stamp);
  return parsed ? internetDateTimeText(*parsed + shift) : stamp;
}

// A recorded report as written `shift` seconds later, without its process:
// the recorded agent's process is long gone, and this one runs no agent.
std::optional<LifecycleReport> reportMoved(const Json& event, double shift) {
  Json stored = event.at("report");
  stored.erase("process");
  auto report = json::decode<LifecycleReport>(stored);
  if (!report) return std::nullopt;
  report->observedAt += shift;
  return *report;
}

// Whether a transcript line is the assistant's AskUserQuestion call.
bool asksAQuestion(const Json& line) {
  return line.value(Json::json_pointer("/message/content/0/name"), std::string()) == "AskUserQuestion";
}

// Writes the recording into the home: the transcript's lines and the report
// file's versions in their order, every time moved by one shift so that
// the recording starts now, gaps of more than a second and a half cut.
// `asked` runs once the question's line is written, before anything after it.
void replay(const WatchHome& home, bool hooksReport, const std::function<void()>& asked) {
  auto events = recording();
  // From now on: the game counts only what happened since it was set up.
  const double shift = platform::wallClockNow() - recordingStart;
  double previous = 0;
  for (auto& [at, event] : events) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(at - previous, 1.5)));
    previous = at;
    if (event.contains("transcript")) {
      Json line = event.at("transcript");
      if (line.contains("timestamp")) line["timestamp"] = shifted(line["timestamp"].get<std::string>(), shift);
      home.appendTranscriptLine(json::write(line), nativeSession, "-home-u-work-bravo");
      if (asksAQuestion(line)) asked();
    } else if (hooksReport) {
      const auto report = reportMoved(event, shift);
      ASSERT_TRUE(report.has_value()) << event;
      ASSERT_TRUE(LifecycleReportFile::write(*report, home.data).hasValue());
    }
  }
}

Json stats(const WatchHome& home) {
  const std::string text = testing::contents(home.dataFile("vessamire.json"));
  const auto stored = json::parse(text);
  const Json stats = stored ? stored->value(Json::json_pointer("/state/stats"), Json::object()) : Json::object();
  EXPECT_FALSE(stats.empty()) << text;
  return stats;
}

struct Watched {
  std::string output;
  Json stats;
};

// Whether the session was shown waiting with the recorded question.
bool showsTheQuestion(const std::string& output) {
  for (const Json& session : sessionLines(jsonLines(testing::wholeLines(output)), sessionID)) {
    if (session.value("status", "") == "waitingForUser" &&
        session.value(Json::json_pointer("/question/parts/0/text"), std::string()) == "Which name should the file get?") {
      return true;
    }
  }
  return false;
}

Watched watchReplay(bool hooks) {
  WatchHome home;
  // The recorded agent's run, beside its session: a busy machine may read
  // two of its lines more than the five seconds apart a run is given.
  const testing::AgentRunning running("claude", home.folder("/home/u/work/bravo"));
  if (hooks) {
    ProgramRun install(watchProgram(), {"lumbra-watch", "hooks", "install", "claude"}, "",
                       {.environment = home.environment()});
    EXPECT_EQ(install.wait(), 0) << install.error();
  }
  ProgramRun watch(watchProgram(), {"lumbra-watch", "--json"}, "", {.environment = home.environment()});
  // The game counts only what happens once it is set up, and the recording
  // is stamped from its own start on: it starts once the watch runs.
  EXPECT_TRUE(awaitWatchRunning(home));
  // The user answers once the wait shows, however late the watch reads.
  replay(home, hooks, [&] { EXPECT_TRUE(eventually([&] { return showsTheQuestion(watch.output()); })) << watch.output(); });
  EXPECT_TRUE(eventually([&] {
    const auto sessions = sessionLines(jsonLines(watch.output().substr(0, watch.output().rfind('\n') + 1)), sessionID);
    return !sessions.empty() && sessions.back().value("status", "") == "idle";
  })) << watch.output();
  ::kill(watch.pid(), SIGTERM);
  EXPECT_EQ(watch.wait(), 0) << watch.error();
  return {watch.output(), stats(home)};
}

// The question stays with the waiting session, and the game counts the two
// prompts and two tool calls of the transcript once, hooks or not.
TEST(WatchProgramHooked, TheQuestionAndTheCountsAreTheTranscripts) {
  const Watched hooked = watchReplay(true);
  EXPECT_TRUE(showsTheQuestion(hooked.output)) << hooked.output;

  const Watched plain = watchReplay(false);
  for (const char* counter : {"sessions", "prompts", "toolCalls"}) {
    EXPECT_EQ(hooked.stats.value(counter, -1), plain.stats.value(counter, -2)) << counter;
  }
  EXPECT_EQ(hooked.stats.value("prompts", 0), 2);
  EXPECT_EQ(hooked.stats.value("toolCalls", 0), 2);
  EXPECT_EQ(hooked.stats.value("sessions", 0), 1);
}

// lumbra-hook run as Claude Code runs its lifecycle hook, for the session of
// the question turn's lines.
void reportHook(const WatchHome& home, const std::string& event, const std::string& rest = "") {
  const std::string input = home.ownFolders(R"({"session_id":")" + testing::fixtureSession +
                                            R"(","cwd":"/home/u/projB","permission_mode":"default","hook_event_name":")" +
                                            event + "\"" + rest + "}");
  ProgramRun hook(testing::reportingHookProgram(), {"lumbra-hook", "--report", "claude"}, input,
                  {.environment = home.environment()});
  EXPECT_EQ(hook.wait(), 0) << hook.error();
}

const std::string askUserQuestion =
    R"(,"tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":"Which name should the file get?"}]})";

// Claude Code asks an AskUserQuestion with its hooks installed: the tool's
// hook, then its permission request about 100 ms later, and the question's
// line before or after them. Whichever the watch reads first, the notice,
// the session and its lines say it is a question, never "Permission needed".
TEST(WatchProgramHooked, AQuestionsNoticeSaysItIsAQuestion) {
  const auto lines = testing::questionTurnLines();
  const std::string id = testing::fixtureSessionID;
  const auto line = [&](testing::FixtureLine which) { return testing::stampedNow(lines[which]); };
  const struct {
    const char* name;
    bool lineFirst;
  } cases[] = {{"both reports read before the line", false}, {"the line read before the permission request", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchHome home;
    const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
    testing::installHooks(home);
    testing::PipedWatch watch(home);
    const auto output = [&] { return watch.output(); };
    const auto noticesSoFar = [&] {
      size_t count = 0;
      for (const Json& each : jsonLines(testing::wholeLines(watch.output()))) {
        count += each.value("kind", "") == "notice" && each.value("sessionID", "") == id;
      }
      return count;
    };
    // The session starts once the watch runs.
    ASSERT_TRUE(awaitWatchRunning(home));
    reportHook(home, "UserPromptSubmit", R"(,"prompt":"now ask me")");
    home.appendTranscriptLine(line(testing::prompt));
    home.appendTranscriptLine(line(testing::textBeforeQuestion));
    ASSERT_TRUE(testing::awaitStatus(output, id, "working")) << watch.output();
    if (c.lineFirst) {
      home.appendTranscriptLine(line(testing::question));
      // Read, the session shows the question tool as what it last did,
      // while the status stays the hooks' word; the hooks have not spoken yet.
      ASSERT_TRUE(eventually([&] {
        const auto sessions = sessionLines(jsonLines(testing::wholeLines(watch.output())), id);
        return !sessions.empty() && sessions.back().value("lastActivitySummary", "") == "AskUserQuestion";
      })) << watch.output();
      // The permission request as lumbra-hook stored it before it knew the
      // question tool: the report file has no word of the question.
      LifecycleReport report;
      report.id = UUID::random();
      report.agent = AgentKind::claudeCode;
      report.nativeSessionID = testing::fixtureSession;
      report.workingDirectory = home.folder("/home/u/projB");
      report.event = LifecycleEvent::permissionRequest;
      report.observedAt = platform::wallClockNow();
      ASSERT_TRUE(LifecycleReportFile::write(report, home.data).hasValue());
      ASSERT_TRUE(testing::awaitStatus(output, id, "waitingForUser")) << watch.output();
    } else {
      reportHook(home, "PreToolUse", askUserQuestion);
      reportHook(home, "PermissionRequest", askUserQuestion);
      ASSERT_TRUE(testing::awaitStatus(output, id, "waitingForUser")) << watch.output();
      ASSERT_TRUE(eventually([&] { return noticesSoFar() == 1; })) << watch.output();
      // The reports alone a while longer, read and noticed: time for a
      // wrong "Permission needed" to show before the line explains the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      home.appendTranscriptLine(line(testing::question));
    }
    // The session shows the question its transcript asked.
    EXPECT_TRUE(eventually([&] {
      const auto sessions = sessionLines(jsonLines(testing::wholeLines(watch.output())), id);
      return !sessions.empty() && sessions.back().contains("question");
    })) << watch.output();
    reportHook(home, "PostToolUse", askUserQuestion);
    home.appendTranscriptLine(line(testing::answer));
    home.appendTranscriptLine(line(testing::endOfTurn));
    reportHook(home, "Stop");
    ASSERT_TRUE(testing::awaitStatus(output, id, "idle")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);

    const auto all = jsonLines(testing::wholeLines(watch.output()));
    std::vector<Json> notices;
    for (const Json& each : all) {
      if (each.value("kind", "") == "notice" && each.value("sessionID", "") == id) notices.push_back(each);
    }
    ASSERT_EQ(notices.size(), 1u) << watch.output();
    EXPECT_EQ(notices[0].value("title", ""), "Claude Code needs you");
    EXPECT_EQ(notices[0].value("body", ""), "projB: Question for you");
    bool waited = false;
    for (const Json& session : sessionLines(all, id)) {
      if (session.value("status", "") != "waitingForUser") continue;
      waited = true;
      EXPECT_EQ(session.value("lastActivitySummary", ""), "Question for you") << session.dump();
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(watch.output().find("Permission needed"), std::string::npos) << watch.output();
  }
}

// Claude Code killed at the permission prompt of its Bash command: the
// ended session shows what it last did, the command, and never the wait's
// reason, which on an ended row reads as a wait still open.
TEST(WatchProgramHooked, AnEndedSessionShowsWhatItLastDidNotItsWait) {
  WatchHome home;
  testing::installHooks(home);
  testing::SpawnedProcess agent("/bin/sleep", {"sleep", "600"});
  ASSERT_TRUE(agent.started());
  const auto startedAt = platform::processStartTime(agent.pid());
  ASSERT_TRUE(startedAt);
  testing::PipedWatch watch(home);
  const auto output = [&] { return watch.output(); };
  ASSERT_TRUE(awaitWatchRunning(home));
  // The second turn's prompt and Bash command, written now that it runs.
  for (const auto& [at, event] : recording()) {
    if (!event.contains("transcript") || at < 76 || at > 78) continue;
    Json line = event.at("transcript");
    if (line.contains("timestamp")) line["timestamp"] = testing::isoStampNow();
    home.appendTranscriptLine(json::write(line), nativeSession, "-home-u-work-bravo");
  }
  ASSERT_TRUE(testing::awaitStatus(output, sessionID, "working")) << watch.output();
  LifecycleReport report;
  report.id = UUID::random();
  report.agent = AgentKind::claudeCode;
  report.nativeSessionID = nativeSession;
  report.workingDirectory = home.folder("/home/u/work/bravo");
  report.event = LifecycleEvent::permissionRequest;
  report.observedAt = platform::wallClockNow();
  report.process = ProcessReference{agent.pid(), *startedAt};
  ASSERT_TRUE(LifecycleReportFile::write(report, home.data).hasValue());
  ASSERT_TRUE(testing::awaitStatus(output, sessionID, "waitingForUser")) << watch.output();
  ::kill(agent.pid(), SIGKILL);
  agent.wait();
  ASSERT_TRUE(testing::awaitStatus(output, sessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  const auto sessions = sessionLines(jsonLines(testing::wholeLines(watch.output())), sessionID);
  ASSERT_FALSE(sessions.empty());
  const std::string shown = sessions.back().value("lastActivitySummary", "");
  EXPECT_NE(shown.find("touch w4-queue-b.txt"), std::string::npos) << watch.output();
}

// The last session line about `id`; an empty object when there is none.
Json lastSessionLine(const std::string& output, const std::string& id) {
  const auto sessions = sessionLines(jsonLines(testing::wholeLines(output)), id);
  return sessions.empty() ? Json::object() : sessions.back();
}

// Whether the last line about `id` shows `status` with `summary`.
bool shows(const std::string& output, const std::string& id, const std::string& status, const std::string& summary) {
  const Json session = lastSessionLine(output, id);
  return session.value("status", "") == status && session.value("lastActivitySummary", "") == summary;
}

// Two rows with the hooks installed: a session idle after its answered
// question (its hooks run through lumbra-hook) and one whose agent was
// killed running a Bash command. Each shows what its transcript says it
// last did, its last tool call, before lumbra-watch restarts and after;
// never the hooks' "Agent activity", never nothing.
TEST(WatchProgramHooked, RowsKeepWhatTheyLastDidAcrossARestart) {
  WatchHome home;
  const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
  testing::installHooks(home);
  testing::SpawnedProcess agent("/bin/sleep", {"sleep", "600"});
  ASSERT_TRUE(agent.started());
  const auto startedAt = platform::processStartTime(agent.pid());
  ASSERT_TRUE(startedAt);
  const std::string asked = testing::fixtureSessionID;
  const std::string bash = "touch w4-queue-b.txt";
  const std::string question = "AskUserQuestion";

  {
    testing::PipedWatch watch(home);
    const auto output = [&] { return watch.output(); };
    const auto lines = testing::questionTurnLines();
    const auto line = [&](testing::FixtureLine which) { return testing::stampedNow(lines[which]); };
    reportHook(home, "UserPromptSubmit", R"(,"prompt":"now ask me")");
    home.appendTranscriptLine(line(testing::prompt));
    home.appendTranscriptLine(line(testing::textBeforeQuestion));
    reportHook(home, "PreToolUse", askUserQuestion);
    reportHook(home, "PermissionRequest", askUserQuestion);
    home.appendTranscriptLine(line(testing::question));
    // Asked: the waiting row holds the question its transcript asked.
    ASSERT_TRUE(eventually([&] { return lastSessionLine(watch.output(), asked).contains("question"); }))
        << watch.output();
    reportHook(home, "PostToolUse", askUserQuestion);
    home.appendTranscriptLine(line(testing::answer));
    home.appendTranscriptLine(line(testing::endOfTurn));
    reportHook(home, "Stop");
    ASSERT_TRUE(testing::awaitStatus(output, asked, "idle")) << watch.output();
    EXPECT_EQ(lastSessionLine(watch.output(), asked).value("lastActivitySummary", ""), question) << watch.output();

    // The second turn of the recorded session, its Bash command running
    // when its agent is killed.
    for (const auto& [at, event] : recording()) {
      if (!event.contains("transcript") || at < 76 || at > 78) continue;
      Json transcriptLine = event.at("transcript");
      if (transcriptLine.contains("timestamp")) transcriptLine["timestamp"] = testing::isoStampNow();
      home.appendTranscriptLine(json::write(transcriptLine), nativeSession, "-home-u-work-bravo");
    }
    ASSERT_TRUE(eventually([&] { return shows(watch.output(), sessionID, "working", bash); })) << watch.output();
    LifecycleReport report;
    report.id = UUID::random();
    report.agent = AgentKind::claudeCode;
    report.nativeSessionID = nativeSession;
    report.workingDirectory = home.folder("/home/u/work/bravo");
    report.event = LifecycleEvent::preToolUse;
    report.observedAt = platform::wallClockNow();
    report.process = ProcessReference{agent.pid(), *startedAt};
    ASSERT_TRUE(LifecycleReportFile::write(report, home.data).hasValue());
    ::kill(agent.pid(), SIGKILL);
    agent.wait();
    ASSERT_TRUE(testing::awaitStatus(output, sessionID, "ended")) << watch.output();
    EXPECT_EQ(lastSessionLine(watch.output(), sessionID).value("lastActivitySummary", ""), bash) << watch.output();
    // The answered question's row kept it while the other went on.
    EXPECT_TRUE(shows(watch.output(), asked, "idle", question)) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
  }

  testing::PipedWatch again(home);
  EXPECT_TRUE(eventually([&] {
    return shows(again.output(), sessionID, "ended", bash) && shows(again.output(), asked, "idle", question);
  })) << again.output();
  EXPECT_EQ(again.stop(), 0);
  // From its first line on: the restarted watch reads the transcripts
  // before it shows the reports' sessions.
  const auto all = jsonLines(testing::wholeLines(again.output()));
  for (const auto& [id, summary] : {std::pair{sessionID, bash}, std::pair{asked, question}}) {
    for (const Json& session : sessionLines(all, id)) {
      EXPECT_EQ(session.value("lastActivitySummary", ""), summary) << again.output();
    }
  }
}

// Codex 0.171 asks with request_user_input and, in its default mode, answers
// itself 10 ms later: nobody was asked, so nothing alerts. The same question
// left open alerts once, after a second.
TEST(WatchProgramCodexQuestion, AlertsOnlyForAQuestionThatStaysOpen) {
  const char* thread = "01a26e14-a12a-7123-811c-8aaabdd486cd";
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/Tests/Host/Fixtures/codex-0.171-question-unavailable.jsonl",
                     std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 20u);
  // Stamped as Codex writes them: now, in the folder of the home's own.
  const auto linesOf = [&](const WatchHome& home, size_t from, size_t to) {
    std::string text;
    for (size_t number = from; number <= to; ++number) text += testing::stampedNow(lines[number - 1]) + "\n";
    return home.ownFolders(text);
  };
  const std::string rollout =
      "home/.codex/sessions/2026/12/13/rollout-2026-12-13T06-26-00-" + std::string(thread) + ".jsonl";
  const std::string id = "codex:" + std::string(thread);
  const auto notices = [](const std::string& output) {
    size_t count = 0;
    for (const Json& line : jsonLines(testing::wholeLines(output))) count += line.value("kind", "") == "notice";
    return count;
  };
  const auto sessionLinesSoFar = [&](const std::string& output) {
    return sessionLines(jsonLines(testing::wholeLines(output)), id).size();
  };

  {
    SCOPED_TRACE("answered by itself");
    WatchHome home;
    const testing::AgentRunning running("codex", home.folder("/home/u/project/work"));
    testing::PipedWatch watch(home);
    // The turn begins once the watch runs: what came before its start never alerts.
    ASSERT_TRUE(awaitWatchRunning(home));
    home.dir.write(rollout, linesOf(home, 1, 11));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
    const size_t before = sessionLinesSoFar(watch.output());
    home.dir.append(rollout, linesOf(home, 12, 14));
    // Read: the session's line changes, the question asked and answered.
    ASSERT_TRUE(eventually([&] { return sessionLinesSoFar(watch.output()) > before; })) << watch.output();
    // Nothing may alert: a question left open would have, a second after
    // it was read.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    home.dir.append(rollout, linesOf(home, 15, 20));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(notices(watch.output()), 0u) << watch.output();
  }
  {
    SCOPED_TRACE("left open");
    WatchHome home;
    const testing::AgentRunning running("codex", home.folder("/home/u/project/work"));
    testing::PipedWatch watch(home);
    ASSERT_TRUE(awaitWatchRunning(home));
    home.dir.write(rollout, linesOf(home, 1, 11));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
    home.dir.append(rollout, linesOf(home, 12, 13));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "waitingForUser")) << watch.output();
    EXPECT_TRUE(eventually([&] { return notices(watch.output()) == 1; })) << watch.output();
    // Open a while longer: it alerts once, not again.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    home.dir.append(rollout, linesOf(home, 14, 20));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(notices(watch.output()), 1u) << watch.output();
    EXPECT_NE(watch.output().find(R"("title":"Codex needs you")"), std::string::npos) << watch.output();
  }
}

// The recorded session under another id, its second turn's command allowed
// (nothing asked in that turn) and that turn's end `later` seconds on,
// written from now as Claude Code wrote it, each report read by the watch
// before anything after it is written: a report stored a moment before
// its line, the line stamped a moment before the report.
void replayReportsFirst(const WatchHome& home, const testing::PipedWatch& watch, const std::string& native,
                        const std::string& project, double later) {
  const double shift = platform::wallClockNow() - recordingStart;
  const std::string id = "claude-code:" + native;
  for (const auto& [at, event] : recording()) {
    const double moved = shift + (at > 80.5 ? later : 0);
    if (event.contains("transcript")) {
      Json line = event.at("transcript");
      if (line.contains("timestamp")) line["timestamp"] = shifted(line["timestamp"].get<std::string>(), moved);
      const std::string text = testing::replaced(testing::replaced(json::write(line), nativeSession, native),
                                                 "/home/u/work/bravo", "/home/u/work/" + project);
      home.appendTranscriptLine(text, native, "-home-u-work-" + project);
      continue;
    }
    auto report = reportMoved(event, moved);
    ASSERT_TRUE(report.has_value()) << event;
    if (at > 70 && report->event == LifecycleEvent::permissionRequest) continue;
    report->nativeSessionID = native;
    report->workingDirectory = home.folder("/home/u/work/" + project);
    ASSERT_TRUE(LifecycleReportFile::write(*report, home.data).hasValue());
    ASSERT_TRUE(eventually([&] {
      return lastSessionLine(watch.output(), id).value("lastActivityAt", 0.0) >= report->observedAt - 0.001;
    })) << watch.output();
  }
}

// A turn finishes by its own length, also when the watch reads each of its
// reports before the line that goes with it: one of four seconds, a minute
// after the first turn's answer, says nothing; one of 44 seconds says once
// that it finished (and, due later, shows the short one's is not merely
// late).
TEST(WatchProgramHooked, ATurnFinishesByItsOwnLengthWithItsReportsReadFirst) {
  WatchHome home;
  // Each session's run, in a folder of its own.
  const testing::AgentRunning shortRun("claude", home.folder("/home/u/work/bravo"));
  const testing::AgentRunning longRun("claude", home.folder("/home/u/work/charlie"));
  testing::installHooks(home);
  testing::PipedWatch watch(home);
  // A report stamped before the watch started is no news to alert of: a busy
  // machine may take seconds to start it.
  ASSERT_TRUE(awaitWatchRunning(home));
  const std::string shortTurn = "5d1f0a1e-0c2b-4e7a-9d41-2b6f7c1a3e01";
  const std::string longTurn = "5d1f0a1e-0c2b-4e7a-9d41-2b6f7c1a3e02";
  replayReportsFirst(home, watch, shortTurn, "bravo", 0);
  replayReportsFirst(home, watch, longTurn, "charlie", 40);
  const auto notices = [&](const std::string& native) {
    std::vector<std::string> said;
    for (const Json& each : jsonLines(testing::wholeLines(watch.output()))) {
      if (each.value("kind", "") == "notice" && each.value("sessionID", "") == "claude-code:" + native) {
        said.push_back(each.value("title", ""));
      }
    }
    return said;
  };
  ASSERT_TRUE(eventually([&] { return notices(longTurn).size() == 2; })) << watch.output();
  EXPECT_EQ(notices(longTurn), (std::vector<std::string>{"Claude Code needs you", "Claude Code finished"}));
  EXPECT_EQ(notices(shortTurn), (std::vector<std::string>{"Claude Code needs you"})) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
}

}  // namespace watchProgramHookedTests
}  // namespace
}  // namespace vessamire
