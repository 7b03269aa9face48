// The built lumbra-watch judges which process is which session's run from
// what the runs hold, and a verdict once reached holds: a `codex exec`
// that lets go of its rollout at the end of its turn and then exits ends
// its session, also for a watch restarted after; a run that went is not
// brought back by an idle Codex window in its folder, nor does a session
// from before the watch take a window opened since from its own session;
// a prompt that opens with another session's transcript names no session;
// and what the watch read while it watched alerts and ends as written
// then, whatever the agent's clock said. The agents are stand-ins
// (StandInAgents.h).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FileSystemFixtures.h"
#include "PipedWatch.h"
#include "Platform/Clock.h"
#include "StandInAgents.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramJudgementTests {

using testing::awaitStatus;
using testing::codex;
using testing::contents;
using testing::eventually;
using testing::jsonLines;
using testing::PipedWatch;
using testing::pi;
using testing::projectIn;
using testing::quietFor;
using testing::ResumedRollout;
using testing::roomNames;
using testing::shownStatuses;
using testing::StandInAgent;
using testing::WatchHome;

// `codex exec` holds its rollout while it works and lets go of it at the
// end of its turn, exiting a moment later by itself. Its session ends, and
// a watch restarted ten seconds later shows it ended, never idle.
TEST(WatchProgramVerdict, ARunThatLetGoOfItsRolloutAndExitedStaysEndedAcrossARestart) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout rollout(home, project);
  const std::string& id = rollout.sessionID;
  // Once its input ends: lets go of the rollout, and exits two seconds later.
  StandInAgent run(home, codex, project, "exec 3>&-; sleep 2", {{"HOLDS", rollout.path()}}, {"exec", "ship it"});
  ASSERT_EQ(run.process->readLine(), "ready");
  std::optional<PipedWatch> watch(std::in_place, home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  rollout.write(1, 10);
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "working")) << watch->output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); })) << contents(home.dataFile("room.json"));
  rollout.write(11, ResumedRollout::firstRunEnds);
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "idle")) << watch->output();
  run.process->closeInput();
  run.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_NE(contents(home.dataFile("agent-processes.json")).find(id), std::string::npos)
      << contents(home.dataFile("agent-processes.json"));

  quietFor(10);
  watch.emplace(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  quietFor(3);
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), id), std::vector<std::string>{"ended"}) << watch->output();
}

// `codex exec … && codex exec resume --last …`: the first run lets go of its
// rollout at the end of its turn and exits; the second, started as it
// exits, takes hold of the rollout only a second in, after a check may have
// found the first gone. The session goes on with the second run and never
// shows ended between them, whatever the phase of the watch's checks; once
// the second run goes too, it ends.
TEST(WatchProgramVerdict, ARunResumingASessionAsTheRunBeforeExitsGoesOnWithItAndNoEndBetween) {
  for (const double phase : {0.0, 1.0}) {
    SCOPED_TRACE(phase);
    WatchHome home;
    const std::string project = projectIn(home, "shop");
    const ResumedRollout rollout(home, project);
    const std::string& id = rollout.sessionID;
    // Once its input ends: lets go of the rollout, and exits a second later.
    StandInAgent first(home, codex, project, "exec 3>&-; sleep 1", {{"HOLDS", rollout.path()}},
                       {"exec", "ship it"});
    ASSERT_EQ(first.process->readLine(), "ready");
    PipedWatch watch(home);
    ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
    rollout.write(1, 10);
    ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
    ASSERT_TRUE(eventually([&] { return roomNames(home, first.process->pid()); }))
        << contents(home.dataFile("room.json"));
    rollout.write(11, ResumedRollout::firstRunEnds);
    ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
    // Only to vary the phase of the watch's checks against the runs.
    std::this_thread::sleep_for(std::chrono::duration<double>(phase));
    first.process->closeInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The second run is there as the first exits (a shell starts it a few
    // milliseconds after), and takes hold of the rollout once its input ends.
    StandInAgent second(home, codex, project, R"(exec 3>>"$ROLLOUT"; sleep 60)", {{"ROLLOUT", rollout.path()}},
                        {"exec", "resume", "--last", "and the docs"});
    ASSERT_EQ(second.process->readLine(), "ready");
    first.process->wait();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    second.process->closeInput();
    ASSERT_TRUE(eventually([&] { return roomNames(home, second.process->pid()); }))
        << contents(home.dataFile("room.json")) << watch.output();
    rollout.write(ResumedRollout::firstRunEnds + 1, 19);
    ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
    ::kill(second.process->pid(), SIGKILL);
    second.process->wait();
    EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(shownStatuses(watch.output(), id), (std::vector<std::string>{"working", "idle", "working", "ended"}))
        << watch.output();
  }
}

// A `codex exec` is killed; its last line is read after the watch found
// it gone. An idle Codex window in the same folder, holding nothing of the
// session, does not bring it back: it stays ended.
TEST(WatchProgramVerdict, ARunThatWentIsNotContinuedByAnIdleWindowInItsFolder) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout rollout(home, project);
  const std::string& id = rollout.sessionID;
  StandInAgent window(home, codex, project, "echo done");
  ASSERT_EQ(window.process->readLine(), "ready");
  StandInAgent run(home, codex, project, "echo done", {{"HOLDS", rollout.path()}}, {"exec", "fix it"});
  ASSERT_EQ(run.process->readLine(), "ready");
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  rollout.write(1, 10);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); })) << contents(home.dataFile("room.json"));
  ::kill(run.process->pid(), SIGKILL);
  run.process->wait();
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
  rollout.write(11, ResumedRollout::firstRunEnds);
  quietFor(12);
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(shownStatuses(watch.output(), id), (std::vector<std::string>{"working", "ended"})) << watch.output();
}

// `codex exec` runs beside an idle Codex window in the same folder, whose
// session is the window's by a guess: the run ends its turn, lets go of its
// rollout and exits as its last line is read. Its session ends, and the
// room names the window for its session all along, never "one of several".
TEST(WatchProgramVerdict, ARunThatWentBesideAWindowLeavesTheWindowItsSession) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout windows(home, project);
  StandInAgent window(home, codex, project, "echo done");
  ASSERT_EQ(window.process->readLine(), "ready");
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  windows.write(1, ResumedRollout::firstRunEnds);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, windows.sessionID, "idle")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, window.process->pid()); }))
      << contents(home.dataFile("room.json"));

  const ResumedRollout runs(home, project);
  StandInAgent run(home, codex, project, "exec 3>&-", {{"HOLDS", runs.path()}}, {"exec", "ship it"});
  ASSERT_EQ(run.process->readLine(), "ready");
  runs.write(1, 10);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, runs.sessionID, "working")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); })) << contents(home.dataFile("room.json"));
  run.process->closeInput();
  run.process->wait();
  runs.write(11, ResumedRollout::firstRunEnds);
  // The room as it stands at every look until the run's session shows
  // ended, and a while after.
  bool windowNamed = true;
  const auto named = [&] { return windowNamed = windowNamed && roomNames(home, window.process->pid()); };
  EXPECT_TRUE(eventually([&] {
    (void)named();
    const auto statuses = shownStatuses(watch.output(), runs.sessionID);
    return !statuses.empty() && statuses.back() == "ended";
  })) << watch.output();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] { return !named() || std::chrono::steady_clock::now() - ended > std::chrono::seconds(6); }));
  EXPECT_TRUE(windowNamed) << contents(home.dataFile("room.json"));
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(shownStatuses(watch.output(), windows.sessionID), std::vector<std::string>{"idle"}) << watch.output();
}

// A Codex session written in a folder before the watch started, its window
// gone before then, shows idle as its agent left it; a window opened there
// afterwards writes a new session. The room names that window for the new
// session, not "one of several" with the old one, which it did not write;
// so does a watch restarted while the window runs.
TEST(WatchProgramVerdict, ASessionFromBeforeTheWatchLeavesAWindowOpenedSinceToItsOwnSessionAcrossARestart) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout earlier(home, project);
  earlier.write(1, ResumedRollout::firstRunEnds);
  std::optional<PipedWatch> watch(std::in_place, home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, earlier.sessionID, "idle")) << watch->output();

  // Opened a little after the watch's first look: the kernel gives a
  // process's start only to the second its machine booted in.
  quietFor(2);
  StandInAgent window(home, codex, project, "echo done");
  ASSERT_EQ(window.process->readLine(), "ready");
  const ResumedRollout windows(home, project);
  windows.write(1, ResumedRollout::firstRunEnds);
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, windows.sessionID, "idle")) << watch->output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, window.process->pid()); }))
      << contents(home.dataFile("room.json"));
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), earlier.sessionID), std::vector<std::string>{"idle"}) << watch->output();

  // The room the later watch writes, not the one left.
  std::filesystem::remove(home.dataFile("room.json"));
  watch.emplace(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, window.process->pid()); }))
      << contents(home.dataFile("room.json")) << contents(home.dataFile("agent-processes.json"));
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), windows.sessionID), std::vector<std::string>{"idle"}) << watch->output();
  EXPECT_EQ(shownStatuses(watch->output(), earlier.sessionID), std::vector<std::string>{"idle"}) << watch->output();
}

// A pi session written while watched with no pi in its folder, and a pi
// opened there a moment after its line: that pi could yet be the session's
// run, not its guess, and the room names it for nobody; nor once the watch
// is restarted while it runs. When it quits, the session has lost its run,
// also for the restarted watch, which read none of its lines.
TEST(WatchProgramVerdict, AnAgentOpenedAfterASessionsLineIsNoGuessForItAcrossARestart) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  std::optional<PipedWatch> watch(std::in_place, home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  const std::string native = UUID::random().lowercasedText();
  const std::string id = "pi:" + native;
  pi.write(home, native, project);
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "idle")) << watch->output();
  // Opened a little after the line was read: the kernel gives a process's
  // start only to the second its machine booted in.
  quietFor(2);
  StandInAgent opened(home, pi, project, "echo done");
  ASSERT_EQ(opened.process->readLine(), "ready");
  quietFor(6);
  EXPECT_FALSE(roomNames(home, opened.process->pid())) << contents(home.dataFile("room.json"));
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), id), std::vector<std::string>{"idle"}) << watch->output();

  // The room the later watch writes, not the one left.
  std::filesystem::remove(home.dataFile("room.json"));
  watch.emplace(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "idle")) << watch->output();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(home.dataFile("room.json")); }));
  quietFor(3);
  EXPECT_FALSE(roomNames(home, opened.process->pid())) << contents(home.dataFile("room.json"));
  opened.process->closeInput();
  ASSERT_EQ(opened.process->wait(), 0);
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
}

// Two Codex windows in one folder and the background server the first
// started, holding both sessions' rollouts (as Codex 0.177 runs its
// windows): the server is neither session's run and nothing it holds says
// which window is whose, so the room names neither the server nor one
// window for both; once both windows quit, both sessions end, however long
// the server lives on holding their rollouts.
TEST(WatchProgramVerdict, AServerHoldingTwoWindowsSessionsIsNoRunAndKeepsNothingAlive) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout first(home, project);
  const ResumedRollout second(home, project);
  StandInAgent firstWindow(home, codex, project, "echo done");
  StandInAgent secondWindow(home, codex, project, "echo done");
  StandInAgent server(home, codex, project, "echo done", {{"HOLDS", first.path()}, {"HOLDS_TOO", second.path()}},
                      {"app-server", "--listen", "unix://", "--managed-daemon"});
  for (auto* agent : {&firstWindow, &secondWindow, &server}) ASSERT_EQ(agent->process->readLine(), "ready");
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  first.write(1, 10);
  second.write(1, 10);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, first.sessionID, "working")) << watch.output();
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, second.sessionID, "working")) << watch.output();
  quietFor(6);
  EXPECT_FALSE(roomNames(home, server.process->pid())) << contents(home.dataFile("room.json"));
  EXPECT_FALSE(roomNames(home, firstWindow.process->pid())) << contents(home.dataFile("room.json"));
  EXPECT_EQ(shownStatuses(watch.output(), first.sessionID), std::vector<std::string>{"working"}) << watch.output();
  EXPECT_EQ(shownStatuses(watch.output(), second.sessionID), std::vector<std::string>{"working"}) << watch.output();

  for (auto* window : {&firstWindow, &secondWindow}) {
    ::kill(window->process->pid(), SIGKILL);
    window->process->wait();
  }
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, first.sessionID, "ended")) << watch.output();
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, second.sessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
}

class WatchProgramPromptNamingATranscript : public ::testing::TestWithParam<std::string> {};

// A command line names a session only by a whole argument: a prompt that
// opens with another session's transcript, or quotes it behind a slash
// command, names no session. The run works in its own session's folder,
// and its session keeps working while it runs.
TEST_P(WatchProgramPromptNamingATranscript, ClaimsNothing) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const std::string older = projectIn(home, "older");
  const ResumedRollout old(home, older);
  const ResumedRollout current(home, project);
  old.write(1, ResumedRollout::firstRunEnds);
  std::string prompt = GetParam();
  prompt.replace(prompt.find("PATH"), 4, old.path());
  StandInAgent run(home, codex, project, "echo done", {}, {"exec", prompt});
  ASSERT_EQ(run.process->readLine(), "ready");
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  current.write(1, 10);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, current.sessionID, "working")) << watch.output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); })) << contents(home.dataFile("room.json"));
  quietFor(8);
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(shownStatuses(watch.output(), current.sessionID), std::vector<std::string>{"working"}) << watch.output();
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramPromptNamingATranscript,
                         ::testing::Values("PATH what went wrong here?", "/review PATH", "/explain what PATH did"));

struct Clock {
  const char* name;
  double offset;  // the agent's stamps against the watch's clock
};

void PrintTo(const Clock& c, std::ostream* out) { *out << c.name; }

class WatchProgramQuestionByAnotherClock : public ::testing::TestWithParam<Clock> {};

// A question read ten seconds after the watch started, from an agent whose
// clock runs minutes behind or seconds ahead: it alerts, and once no run
// is left its session shows ended.
TEST_P(WatchProgramQuestionByAnotherClock, AlertsAndEndsAsReadWhileWatched) {
  WatchHome home;
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  const std::vector<std::string> lines = testing::questionTurnLines();
  const Time written = platform::wallClockNow() + GetParam().offset;
  for (const size_t line : {testing::prompt, testing::textBeforeQuestion, testing::question}) {
    home.appendTranscriptLine(testing::stamped(lines[line], internetDateTimeText(written + 0.1 * line)));
  }
  EXPECT_TRUE(eventually([&] {
    for (const Json& line : jsonLines(testing::wholeLines(watch.output()))) {
      if (line.value("kind", "") == "notice" && line.value("sessionID", "") == testing::fixtureSessionID) return true;
    }
    return false;
  })) << watch.output();
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, testing::fixtureSessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramQuestionByAnotherClock,
                         ::testing::ValuesIn(std::vector<Clock>{
                             Clock{"TenMinutesBehind", -600}, Clock{"NinetySecondsBehind", -90},
                             Clock{"FourSecondsAhead", 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace watchProgramJudgementTests
}  // namespace
}  // namespace vessamire
