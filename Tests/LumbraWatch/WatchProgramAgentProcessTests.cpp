// lumbra-watch and the agents' own processes, as users run it: an agent
// without hooks is tied to its session through the machine's processes,
// so the real lumbra-mcp it starts names its guardian; and a session whose
// agent process has gone (the one its hook report names, or the one it
// was tied to) ends, at once and after a restart, without a notice. The
// agents are stand-ins: a shell under the agent's program name, working
// in its session's folder, with the session's files written as the agent
// writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Awareness/RoomSnapshotFile.h"
#include "FileSystemFixtures.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "MatchedProcesses.h"
#include "PipedWatch.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"
#include "Platform/UUID.h"
#include "SpawnedProcess.h"
#include "StandInAgents.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramAgentProcessTests {

using testing::awaitStatus;
using testing::contents;
using testing::eventually;
using testing::jsonLines;
using testing::PipedWatch;
using testing::sessionLines;
using testing::statusesOf;
using testing::WatchHome;
using testing::AgentCase;
using testing::codex;
using testing::nativeID;
using testing::noticesAfter;
using testing::pi;
using testing::ResumedRollout;
using testing::roomNames;
using testing::shownStatuses;
using testing::StandInAgent;
using testing::today;

class WatchProgramAgentProcess : public ::testing::TestWithParam<AgentCase> {};

// The agent has no hooks to name its process: the watch finds it among
// the machine's processes, and lumbra-mcp, its child, is told it is that
// session's guardian.
TEST_P(WatchProgramAgentProcess, NamesTheGuardianOfAnAgentWithoutHooks) {
  const AgentCase& c = GetParam();
  WatchHome home;
  PipedWatch watch(home);
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);
  const std::string requests = home.dir.write("requests", testing::mcpOpening() + testing::toolCall(2, "look"));
  StandInAgent agent(home, c, project, R"("$LUMBRA_MCP" < "$REQUESTS"; echo done)",
                     {{"LUMBRA_MCP", testing::roomServerProgram()}, {"REQUESTS", requests}});
  ASSERT_TRUE(agent.process->started());
  ASSERT_EQ(agent.process->readLine(), "ready");
  c.write(home, nativeID(c.sessionID), project);

  ASSERT_TRUE(eventually([&] { return roomNames(home, agent.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch.output();

  agent.process->closeInput();
  std::string replies;
  for (auto line = agent.process->readLine(); line && *line != "done"; line = agent.process->readLine()) {
    replies += *line + "\n";
  }
  const auto answers = jsonLines(replies);
  ASSERT_EQ(answers.size(), 2u) << replies;
  const std::string you = "You are one of the guardians of the keeper's lumbra: Lumbra shows this " +
                          std::string(c.displayName) + " session, in shop, as a guardian in the keeper's room.";
  EXPECT_TRUE(testing::toolText(answers[1]).starts_with(you)) << testing::toolText(answers[1]);
  EXPECT_EQ(agent.process->wait(), 0);
  EXPECT_EQ(watch.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramAgentProcess, ::testing::Values(codex, pi),
                         [](const auto& info) { return std::string(info.param.name); });

// Claude Code with the hooks installed, killed while its permission
// request shows: the report's process no longer runs, so the session ends
// without a notice, and a watch started later never shows it waiting.
TEST(WatchProgramAgentGone, EndsAWaitingSessionWhoseReportedAgentWasKilled) {
  WatchHome home;
  testing::installHooks(home);
  testing::SpawnedProcess agent("/bin/sleep", {"sleep", "600"});
  ASSERT_TRUE(agent.started());
  const auto startedAt = platform::processStartTime(agent.pid());
  ASSERT_TRUE(startedAt);
  LifecycleReport report;
  report.id = UUID::random();
  report.agent = AgentKind::claudeCode;
  report.nativeSessionID = "3c4d5e6f-7a8b-4c9d-8e0f-1a2b3c4d5e6f";
  report.workingDirectory = "/home/u/shop";
  report.event = LifecycleEvent::permissionRequest;
  report.observedAt = platform::wallClockNow();
  report.process = ProcessReference{agent.pid(), *startedAt};
  ASSERT_TRUE(LifecycleReportFile::write(report, home.data));
  const std::string id = report.sessionID();

  {
    PipedWatch watch(home);
    ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "waitingForUser")) << watch.output();
    ::kill(agent.pid(), SIGKILL);
    agent.wait();
    EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_TRUE(noticesAfter(watch.output(), id, "ended").empty()) << watch.output();
  }

  PipedWatch again(home);
  EXPECT_TRUE(awaitStatus([&] { return again.output(); }, id, "ended")) << again.output();
  EXPECT_EQ(again.stop(), 0);
  const auto statuses = statusesOf(sessionLines(jsonLines(again.output()), id));
  EXPECT_EQ(statuses, std::vector<std::string>(statuses.size(), "ended")) << again.output();
  EXPECT_EQ(again.output().find(R"("kind":"notice")"), std::string::npos) << again.output();
}

// A Codex agent without hooks, tied to its session, then killed: the
// session ends without a notice.
TEST(WatchProgramAgentGone, EndsTheSessionOfATiedAgentThatWasKilled) {
  WatchHome home;
  PipedWatch watch(home);
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);
  StandInAgent agent(home, codex, project, "echo done");
  ASSERT_TRUE(agent.process->started());
  ASSERT_EQ(agent.process->readLine(), "ready");
  codex.write(home, nativeID(codex.sessionID), project);
  ASSERT_TRUE(eventually([&] { return roomNames(home, agent.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch.output();
  const auto before = statusesOf(sessionLines(jsonLines(testing::wholeLines(watch.output())), codex.sessionID));
  ASSERT_FALSE(before.empty());
  ASSERT_NE(before.back(), "ended");

  ::kill(agent.process->pid(), SIGKILL);
  agent.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, codex.sessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_TRUE(noticesAfter(watch.output(), codex.sessionID, "ended").empty()) << watch.output();
}

// A run killed mid-turn leaves its turn open in its rollout. Once the watch
// has ended its session, the game counts it as working no more: a session
// set to work in another folder right after works alone, and earns no "Two
// at Once".
TEST(WatchProgramAgentGone, ASessionWhoseRunWasKilledMidTurnWorksNoMoreInTheGame) {
  WatchHome home;
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  const ResumedRollout killed(home, testing::projectIn(home, "shop"));
  const ResumedRollout other(home, testing::projectIn(home, "blog"));
  StandInAgent agent(home, codex, home.dir / "shop", "echo done");
  ASSERT_TRUE(agent.process->started());
  ASSERT_EQ(agent.process->readLine(), "ready");
  // Written while watched, so that the game counts it since it was set up.
  killed.write(1, 10);  // the prompt is in, no answer yet
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, killed.sessionID, "working")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, agent.process->pid()); })) << watch.output();

  ::kill(agent.process->pid(), SIGKILL);
  agent.process->wait();
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, killed.sessionID, "ended")) << watch.output();
  other.write(1, 10);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, other.sessionID, "working")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(watch.output().find(R"("achievement":"two-at-once")"), std::string::npos) << watch.output();
}

// ---- A session its agent continues, and a restart after its agent went ----

// The first run quits and the session ends; `codex exec resume --last`
// continues it: it works again from its next line, its new process is
// its guardian's, and it ends again when that process goes.
TEST(WatchProgramAgentGone, ASessionItsAgentContinuesWorksAgainAndEndsWhenTheNewRunGoes) {
  WatchHome home;
  PipedWatch watch(home);
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);
  const ResumedRollout rollout(home, project);
  const std::string& id = rollout.sessionID;

  StandInAgent first(home, codex, project, "echo done");
  ASSERT_TRUE(first.process->started());
  ASSERT_EQ(first.process->readLine(), "ready");
  rollout.write(1, ResumedRollout::firstRunEnds);
  ASSERT_TRUE(eventually([&] { return roomNames(home, first.process->pid()); })) << watch.output();
  ::kill(first.process->pid(), SIGKILL);
  first.process->wait();
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();

  // `codex exec resume --last` holds the rollout it continues from its start.
  StandInAgent second(home, codex, project, "echo done", {{"HOLDS", rollout.path()}}, {"exec", "resume", "--last"});
  ASSERT_TRUE(second.process->started());
  ASSERT_EQ(second.process->readLine(), "ready");
  rollout.write(ResumedRollout::firstRunEnds + 1, 22);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, second.process->pid()); }))
      << contents(home.dataFile("room.json"));
  rollout.write(23, ResumedRollout::lineCount);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();

  ::kill(second.process->pid(), SIGKILL);
  second.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(shownStatuses(watch.output(), id),
            (std::vector<std::string>{"idle", "ended", "working", "idle", "ended"}))
      << watch.output();
}

// A pi session ended when its run quit, and its user resumes it (`pi
// --session=<id>`) in the folder where another pi session works. That
// session's run writes once more and quits: it ends, for the resumed run
// is the first session's, named on its command line, and no guess for it.
// Once the resumed run writes, the first session is its own again.
// A prompt of pi session `id` working in the "shop" folder, stamped `at`.
void piSays(const WatchHome& home, const std::string& id, const std::string& text,
            Time at = platform::wallClockNow()) {
  home.dir.append("home/.pi/agent/sessions/--shop--/" + id + ".jsonl",
                  R"({"type":"message","timestamp":")" + internetDateTimeText(at) + R"(","id":")" +
                      UUID::random().lowercasedText() + R"(","message":{"role":"user","content":")" + text +
                      "\"}}\n");
}

// A pi session in `project`, begun at `at` with a prompt a second later;
// its id.
std::string piSessionSince(const WatchHome& home, const std::string& project, Time at) {
  const std::string id = UUID::random().lowercasedText();
  home.dir.append("home/.pi/agent/sessions/--shop--/" + id + ".jsonl",
                  json::write(Json{{"type", "session"},
                                   {"version", 3},
                                   {"id", id},
                                   {"timestamp", internetDateTimeText(at)},
                                   {"cwd", project}}) +
                      "\n");
  piSays(home, id, "tidy the cart", at + 1);
  return id;
}

TEST(WatchProgramAgentGone, ARunResumingAnEndedSessionIsNoOtherSessionsRun) {
  WatchHome home;
  PipedWatch watch(home);
  const auto output = [&] { return watch.output(); };
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);
  const std::string first = UUID::random().lowercasedText();
  const std::string second = UUID::random().lowercasedText();

  StandInAgent firstRun(home, pi, project, "echo done");
  ASSERT_EQ(firstRun.process->readLine(), "ready");
  pi.write(home, first, project);
  ASSERT_TRUE(eventually([&] { return roomNames(home, firstRun.process->pid()); })) << watch.output();
  ::kill(firstRun.process->pid(), SIGKILL);
  firstRun.process->wait();
  ASSERT_TRUE(awaitStatus(output, "pi:" + first, "ended")) << watch.output();

  StandInAgent secondRun(home, pi, project, "echo done");
  ASSERT_EQ(secondRun.process->readLine(), "ready");
  pi.write(home, second, project);
  ASSERT_TRUE(eventually([&] { return roomNames(home, secondRun.process->pid()); })) << watch.output();
  StandInAgent resumed(home, pi, project, "echo done", {}, {"--session=" + first});
  ASSERT_EQ(resumed.process->readLine(), "ready");

  piSays(home, second, "one more thing");
  ASSERT_TRUE(awaitStatus(output, "pi:" + second, "working")) << watch.output();
  ::kill(secondRun.process->pid(), SIGKILL);
  secondRun.process->wait();
  EXPECT_TRUE(awaitStatus(output, "pi:" + second, "ended")) << watch.output();
  EXPECT_FALSE(roomNames(home, resumed.process->pid())) << contents(home.dataFile("room.json"));

  piSays(home, first, "where were we");
  EXPECT_TRUE(awaitStatus(output, "pi:" + first, "working")) << watch.output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, resumed.process->pid()); }))
      << contents(home.dataFile("room.json"));
  EXPECT_EQ(shownStatuses(watch.output(), "pi:" + second), (std::vector<std::string>{"idle", "working", "ended"}))
      << watch.output();
  resumed.process->closeInput();
  EXPECT_EQ(resumed.process->wait(), 0);
  EXPECT_EQ(watch.stop(), 0);
}

// Once the session the agent proved to run writes, the one tied to that
// agent before shows ended, with no notice, and the other `status`; then
// the agent quits and the watch stops.
void expectTakenOver(PipedWatch& watch, testing::SpawnedProcess& agent, const std::string& gone,
                     const std::string& next, const std::string& status) {
  const auto output = [&] { return watch.output(); };
  EXPECT_TRUE(awaitStatus(output, gone, "ended")) << watch.output();
  EXPECT_TRUE(awaitStatus(output, next, status)) << watch.output();
  EXPECT_TRUE(noticesAfter(watch.output(), gone, "ended").empty()) << watch.output();
  agent.closeInput();
  EXPECT_EQ(agent.wait(), 0);
  EXPECT_EQ(watch.stop(), 0);
}

// A pi session written before the watch started, and one pi in its folder,
// resuming another session (`pi --session=<id>`) that has not written for
// a while: the watch guesses the pi to be the first session's run until
// the session it names writes. Then that pi is the other's, and with no
// other pi there the first session's run has gone: it ends.
TEST(WatchProgramAgentGone, ASessionGuessedToRunInAnotherSessionsRunEndsOnceThatOneWrites) {
  WatchHome home;
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);
  const std::string earlier = UUID::random().lowercasedText();
  const std::string resumedID = UUID::random().lowercasedText();
  StandInAgent resumed(home, pi, project, "echo done", {}, {"--session=" + resumedID});
  ASSERT_EQ(resumed.process->readLine(), "ready");
  pi.write(home, earlier, project);

  PipedWatch watch(home);
  const auto output = [&] { return watch.output(); };
  ASSERT_TRUE(awaitStatus(output, "pi:" + earlier, "idle")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, resumed.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch.output();

  pi.write(home, resumedID, project);
  expectTakenOver(watch, *resumed.process, "pi:" + earlier, "pi:" + resumedID, "idle");
}

// A Claude Code whose own records name the session it runs
// ("<pid>.json" in the sessions folder), as it rewrites them.
void writeRecord(const WatchHome& home, int pid, const std::string& session, const std::string& folder) {
  const Json record = {{"pid", pid}, {"sessionId", session}, {"cwd", folder}, {"kind", "interactive"}};
  std::filesystem::create_directories(home.home + "/.claude/sessions");
  ASSERT_TRUE(platform::writeFileAtomically(home.home + "/.claude/sessions/" + std::to_string(pid) + ".json",
                                            json::write(record)));
}

// One Claude Code session's lines of the fixture's turn, stamped now, as
// another session's.
void writeClaudeTurn(const WatchHome& home, const std::string& session, std::initializer_list<size_t> which) {
  const std::vector<std::string> lines = testing::questionTurnLines();
  for (const size_t index : which) {
    home.appendTranscriptLine(testing::asSession(testing::stampedNow(lines[index]), session), session);
  }
}

// A stand-in Claude Code in the fixture's folder, running a session
// written before the watch, idle, that its records name; `/clear` is to
// leave it for the next one.
struct ClaudeCodeToClear {
  explicit ClaudeCodeToClear(const WatchHome& home)
      : project(made(home.folder("/home/u/projB"))), agent(home, claudeCode, project, "echo done") {
    EXPECT_EQ(agent.process->readLine(), "ready");
    pid = agent.process->pid();
    writeRecord(home, pid, cleared, project);
    writeClaudeTurn(home, cleared, {testing::prompt, testing::endOfTurn});
  }
  static std::string made(const std::string& folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }
  static inline const AgentCase claudeCode{"Claude Code", "claude", "Claude Code", "", {}};

  std::string project;
  StandInAgent agent;
  int pid = 0;
  const std::string cleared = UUID::random().lowercasedText();
  const std::string next = UUID::random().lowercasedText();
};

// A Claude Code session written before the watch started, idle, whose
// agent's records name it: the watch ties it to that agent, surely. Then
// `/clear` goes on in a new session in the same process, whose records
// name the new one, and it writes. The first session's run has gone (the
// process runs another, and no other Claude Code is there): it ends.
TEST(WatchProgramAgentGone, AClaudeCodeSessionClearedInItsAgentEndsOnceTheNextOneWrites) {
  WatchHome home;
  ClaudeCodeToClear run(home);
  auto& [project, agent, pid, cleared, next] = run;

  PipedWatch watch(home);
  const auto output = [&] { return watch.output(); };
  ASSERT_TRUE(awaitStatus(output, "claude-code:" + cleared, "idle")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, pid); })) << contents(home.dataFile("room.json")) << "\n"
                                                                << watch.output();

  writeRecord(home, pid, next, project);
  writeClaudeTurn(home, next, {testing::prompt});
  expectTakenOver(watch, *agent.process, "claude-code:" + cleared, "claude-code:" + next, "working");
}

// The room's guardians whose process is `pid`.
long guardiansNaming(const WatchHome& home, int pid) {
  const auto reading = RoomSnapshotFile::read(home.data, platform::wallClockNow());
  const RoomSnapshot* room = reading.snapshot();
  return room ? std::ranges::count_if(room->guardians,
                                      [&](const auto& guardian) {
                                        return guardian.process && guardian.process->pid == pid;
                                      })
              : 0;
}

// The same with Claude Code's hooks installed: `/clear` reports the end of
// the first session in that process and the start of the next one in it;
// or the end goes unreported (its hook ran out of time, or its report is
// read later), and the first session's last report still names the
// process, which Claude Code's records name for the next session, heard
// from since. Either way the first shows ended, and the process is the
// next one's alone: the room names it for one guardian (lumbra-mcp started
// by that agent finds itself), and a restarted watch keeps the first
// session gone.
TEST(WatchProgramAgentGone, AClaudeCodeSessionClearedWithItsHooksLeavesItsAgentToTheNextOne) {
  for (const bool endReported : {true, false}) {
    SCOPED_TRACE(endReported ? "the end reported" : "the end unreported");
    WatchHome home;
    testing::installHooks(home);
    ClaudeCodeToClear run(home);
    auto& [project, agent, pid, cleared, next] = run;
    const auto startedAt = platform::processStartTime(pid);
    ASSERT_TRUE(startedAt);
    const auto reportOf = [&](const std::string& session, LifecycleEvent event) {
      LifecycleReport report;
      report.id = UUID::random();
      report.agent = AgentKind::claudeCode;
      report.nativeSessionID = session;
      report.workingDirectory = project;
      report.event = event;
      report.observedAt = platform::wallClockNow();
      report.process = ProcessReference{pid, *startedAt};
      ASSERT_TRUE(LifecycleReportFile::write(report, home.data));
    };
    reportOf(cleared, LifecycleEvent::stop);

    PipedWatch watch(home);
    const auto output = [&] { return watch.output(); };
    ASSERT_TRUE(awaitStatus(output, "claude-code:" + cleared, "idle")) << watch.output();
    ASSERT_TRUE(eventually([&] { return roomNames(home, pid); })) << contents(home.dataFile("room.json"));

    if (endReported) reportOf(cleared, LifecycleEvent::sessionEnd);
    writeRecord(home, pid, next, project);
    reportOf(next, LifecycleEvent::sessionStart);
    writeClaudeTurn(home, next, {testing::prompt});
    // The status is the hooks' word: the next session has only started.
    EXPECT_TRUE(awaitStatus(output, "claude-code:" + cleared, "ended")) << watch.output();
    EXPECT_TRUE(awaitStatus(output, "claude-code:" + next, "idle")) << watch.output();
    EXPECT_TRUE(eventually([&] {
      const auto kept = watch::MatchedProcesses::read(home.data);
      const auto found = kept.find("claude-code:" + cleared);
      return found != kept.end() && found->second.gone && guardiansNaming(home, pid) == 1;
    })) << contents(home.dataFile("agent-processes.json"))
        << "\n"
        << contents(home.dataFile("room.json"));
    agent.process->closeInput();
    EXPECT_EQ(agent.process->wait(), 0);
    EXPECT_EQ(watch.stop(), 0);
  }
}

// A stand-in Claude Code in `project` whose records name its session,
// idle after a turn its transcript stamps `stamp`.
struct IdleClaudeCode {
  IdleClaudeCode(const WatchHome& home, const std::string& project, const std::string& stamp)
      : agent(home, ClaudeCodeToClear::claudeCode, project, "echo done") {
    EXPECT_EQ(agent.process->readLine(), "ready");
    writeRecord(home, agent.process->pid(), id, project);
    const std::vector<std::string> lines = testing::questionTurnLines();
    for (const size_t index : {testing::prompt, testing::endOfTurn}) {
      home.appendTranscriptLine(testing::asSession(testing::stamped(lines[index], stamp), id), id);
    }
  }

  StandInAgent agent;
  const std::string id = UUID::random().lowercasedText();
  const std::string sessionID = "claude-code:" + id;
};

// The watch shows the session idle, and the room names its agent.
void expectShownTied(PipedWatch& watch, const WatchHome& home, const IdleClaudeCode& claude) {
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, claude.sessionID, "idle")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, claude.agent.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch.output();
}

// A Claude Code window left open in the folder on a session quiet for
// hours, which no longer shows, is another session's run by its records:
// no guess for a session there whose own Claude Code quits mid-turn. That
// one ends.
TEST(WatchProgramAgentGone, AClaudeCodeOnASessionNoLongerShownIsNoRunOfAnotherThere) {
  WatchHome home;
  const std::string project = ClaudeCodeToClear::made(home.folder("/home/u/projB"));
  StandInAgent window(home, ClaudeCodeToClear::claudeCode, project, "echo done");
  ASSERT_EQ(window.process->readLine(), "ready");
  writeRecord(home, window.process->pid(), UUID::random().lowercasedText(), project);
  IdleClaudeCode claude(home, project, testing::isoStampNow());

  PipedWatch watch(home);
  ASSERT_NO_FATAL_FAILURE(expectShownTied(watch, home, claude));
  writeClaudeTurn(home, claude.id, {testing::prompt});
  const auto output = [&] { return watch.output(); };
  ASSERT_TRUE(awaitStatus(output, claude.sessionID, "working")) << watch.output();
  claude.agent.process->closeInput();
  EXPECT_EQ(claude.agent.process->wait(), 0);
  EXPECT_TRUE(awaitStatus(output, claude.sessionID, "ended")) << watch.output();
  EXPECT_EQ(guardiansNaming(home, window.process->pid()), 0) << contents(home.dataFile("room.json"));
  window.process->closeInput();
  EXPECT_EQ(window.process->wait(), 0);
  EXPECT_EQ(watch.stop(), 0);
}

// A session idle since three minutes before the watch started, whose
// agent (tied by its records) the watch sees quit: it shows ended, its
// ended row counted from then, as for a session written to while watched;
// not dropped as if its end were as old as its last line.
TEST(WatchProgramAgentGone, AnAgentSeenQuittingEndsItsSessionAsOfThenWhateverItsLastLine) {
  WatchHome home;
  const std::string project = ClaudeCodeToClear::made(home.folder("/home/u/projB"));
  IdleClaudeCode claude(home, project, internetDateTimeText(platform::wallClockNow() - 180));

  PipedWatch watch(home);
  ASSERT_NO_FATAL_FAILURE(expectShownTied(watch, home, claude));
  const Time quitAt = platform::wallClockNow();
  claude.agent.process->closeInput();
  EXPECT_EQ(claude.agent.process->wait(), 0);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, claude.sessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  const auto sessions = sessionLines(jsonLines(watch.output()), claude.sessionID);
  ASSERT_FALSE(sessions.empty());
  EXPECT_GE(sessions.back().value("lastActivityAt", 0.0), quitAt) << watch.output();
  EXPECT_TRUE(noticesAfter(watch.output(), claude.sessionID, "ended").empty()) << watch.output();
}

// A pi session an earlier watch found gone, quiet for ten minutes, so that
// its ended row was over before this watch started: it is not shown. Then
// a new pi in its folder works on it (`pi --session`, `/resume`): it shows
// again from that line.
TEST(WatchProgramAgentGone, ASessionGoneBeforeTheWatchStartedShowsAgainWhenANewRunContinuesIt) {
  WatchHome home;
  const std::string project = testing::projectIn(home, "shop");
  const std::string id = piSessionSince(home, project, platform::wallClockNow() - 600);
  home.dir.write("data/agent-processes.json",
                 R"({"schemaVersion":1,"sessions":{"pi:)" + id + R"(":{"gone":true,"pid":0}}})");

  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  ASSERT_TRUE(sessionLines(jsonLines(watch.output()), "pi:" + id).empty()) << watch.output();

  StandInAgent resumed(home, pi, project, "echo done");
  ASSERT_EQ(resumed.process->readLine(), "ready");
  piSays(home, id, "where were we");
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, "pi:" + id, "working")) << watch.output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, resumed.process->pid()); }))
      << contents(home.dataFile("room.json"));
  resumed.process->closeInput();
  EXPECT_EQ(resumed.process->wait(), 0);
  EXPECT_EQ(watch.stop(), 0);
}

// What an earlier watch kept of a session too old to show goes once this
// watch has read what the agents wrote before it started, however often it
// is restarted; what was kept of a session that still shows stays.
TEST(WatchProgramAgentGone, WhatWasKeptOfASessionTooOldToShowGoesOnceTheAgentsAreRead) {
  WatchHome home;
  const std::string project = testing::projectIn(home, "shop");
  const Time now = platform::wallClockNow();
  const std::string old = "pi:" + piSessionSince(home, project, now - 7200);
  const std::string recent = "pi:" + piSessionSince(home, project, now - 60);
  home.dir.write("data/agent-processes.json", R"({"schemaVersion":1,"sessions":{")" + old +
                                                  R"(":{"gone":true,"pid":0},")" + recent +
                                                  R"(":{"gone":true,"pid":0}}})");

  PipedWatch watch(home);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, recent, "ended")) << watch.output();
  EXPECT_TRUE(eventually([&] {
    const auto kept = watch::MatchedProcesses::read(home.data);
    return !kept.contains(old) && kept.contains(recent);
  })) << contents(home.dataFile("agent-processes.json"));
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_TRUE(sessionLines(jsonLines(watch.output()), old).empty()) << watch.output();
}

// A watch started after a session's agent went mid-turn never shows it
// working: whether an earlier watch had matched the agent, or no agent of
// its kind runs in its folder; and it has been ended since its last line.
TEST(WatchProgramAgentGone, AWatchStartedAfterTheAgentWentMidTurnShowsItEnded) {
  for (const bool matchedBefore : {true, false}) {
    SCOPED_TRACE(matchedBefore ? "matched by an earlier watch" : "no agent in its folder");
    WatchHome home;
    const std::string project = home.dir / "shop";
    std::filesystem::create_directories(project);
    const ResumedRollout rollout(home, project);
    const std::string& id = rollout.sessionID;
    // Mid-turn: the prompt is in, no answer yet. Without a match, only a
    // session quiet for a while is taken for one whose agent went.
    Time wroteAt = platform::wallClockNow() - 30;
    if (matchedBefore) {
      StandInAgent agent(home, codex, project, "echo done");
      ASSERT_TRUE(agent.process->started());
      ASSERT_EQ(agent.process->readLine(), "ready");
      // Written by the agent, so after it started, however late a busy
      // machine started it: an agent is tied only to what it can have written.
      wroteAt = platform::wallClockNow();
      rollout.write(1, 10, wroteAt);
      PipedWatch earlier(home);
      ASSERT_TRUE(eventually([&] { return roomNames(home, agent.process->pid()); })) << earlier.output();
      EXPECT_EQ(earlier.stop(), 0);
      ::kill(agent.process->pid(), SIGKILL);
      agent.process->wait();
    } else {
      rollout.write(1, 10, wroteAt);
    }

    PipedWatch watch(home);
    EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    const auto sessions = sessionLines(jsonLines(watch.output()), id);
    EXPECT_EQ(shownStatuses(watch.output(), id), std::vector<std::string>{"ended"}) << watch.output();
    ASSERT_FALSE(sessions.empty());
    EXPECT_NEAR(sessions.back().value("lastActivityAt", 0.0), wroteAt, 0.01) << watch.output();
    EXPECT_EQ(watch.output().find(R"("kind":"notice")"), std::string::npos) << watch.output();
  }
}

// A session whose first run (lines 1-14) ended before the watch started,
// in a home of its own, with a watch started on it.
class WatchProgramContinuedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(project);
    rollout.write(1, ResumedRollout::firstRunEnds);
    watch.emplace(home);
  }

  // Whether the watch runs and shows the session idle, tied to no process.
  bool shownIdle() const {
    return testing::awaitWatchRunning(home) && awaitStatus([this] { return watch->output(); }, id, "idle");
  }

  WatchHome home;
  const std::string project = home.dir / "shop";
  const ResumedRollout rollout{home, project};
  const std::string& id = rollout.sessionID;
  std::optional<PipedWatch> watch;
};

// A session shown with no process (its first run ended before the watch
// started) is continued by a second run: the watch ties it to that run as
// its first lines come, so lumbra-mcp started by it is told its guardian,
// and ends the session when the run exits.
TEST_F(WatchProgramContinuedSession, ASessionShownWithoutItsProcessIsTiedToTheRunThatContinuesIt) {
  ASSERT_TRUE(shownIdle()) << watch->output();

  const std::string requests = home.dir.write("requests", testing::mcpOpening() + testing::toolCall(2, "look"));
  StandInAgent second(home, codex, project, R"("$LUMBRA_MCP" < "$REQUESTS"; echo done)",
                      {{"LUMBRA_MCP", testing::roomServerProgram()}, {"REQUESTS", requests}});
  ASSERT_TRUE(second.process->started());
  ASSERT_EQ(second.process->readLine(), "ready");
  rollout.write(ResumedRollout::firstRunEnds + 1, 22);
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "working")) << watch->output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, second.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch->output();

  rollout.write(23, ResumedRollout::lineCount);
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "idle")) << watch->output();

  // The run asks the room where it is, then exits.
  second.process->closeInput();
  std::string replies;
  for (auto line = second.process->readLine(); line && *line != "done"; line = second.process->readLine()) {
    replies += *line + "\n";
  }
  const auto answers = jsonLines(replies);
  ASSERT_EQ(answers.size(), 2u) << replies;
  EXPECT_TRUE(testing::toolText(answers[1]).starts_with("You are one of the guardians of the keeper's lumbra"))
      << testing::toolText(answers[1]);
  EXPECT_EQ(second.process->wait(), 0);
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), id), (std::vector<std::string>{"idle", "working", "idle", "ended"}))
      << watch->output();
  EXPECT_TRUE(noticesAfter(watch->output(), id, "ended").empty()) << watch->output();
}

// Whether the room shows a guardian working; `tiedTo` tells whether it
// names that pid as its process.
struct WorkingGuardian {
  bool shown = false;
  bool tied = false;
};

WorkingGuardian workingGuardian(const WatchHome& home, int pid) {
  const auto reading = RoomSnapshotFile::read(home.data, platform::wallClockNow());
  const RoomSnapshot* room = reading.snapshot();
  WorkingGuardian found;
  if (!room) return found;
  for (const auto& guardian : room->guardians) {
    if (guardian.status != RoomSnapshot::Status::working) continue;
    found.shown = true;
    found.tied = found.tied || (guardian.process && guardian.process->pid == pid);
  }
  return found;
}

// A quick follow-up (`codex exec resume --last` right after the exec that
// ran before the watch) is tied in the pass that reads its first line,
// whatever the phase of the watch's two-second checks: no room the watch
// writes shows the session working without the run as its process. Killed
// 0.8 s after its first line, the run ends the session.
class WatchProgramQuickFollowUp : public WatchProgramContinuedSession,
                                  public ::testing::WithParamInterface<double> {};

TEST_P(WatchProgramQuickFollowUp, IsTiedAsItsFirstLineIsRead) {
  ASSERT_TRUE(shownIdle()) << watch->output();
  // Only to vary the phase of the watch's checks against the new run.
  std::this_thread::sleep_for(std::chrono::duration<double>(GetParam()));

  StandInAgent second(home, codex, project, "echo done");
  ASSERT_TRUE(second.process->started());
  ASSERT_EQ(second.process->readLine(), "ready");
  const auto firstLine = std::chrono::steady_clock::now();
  rollout.write(ResumedRollout::firstRunEnds + 1, 19);
  bool workingUntied = false;
  EXPECT_TRUE(eventually([&] {
    const WorkingGuardian guardian = workingGuardian(home, second.process->pid());
    workingUntied = workingUntied || (guardian.shown && !guardian.tied);
    return guardian.tied;
  })) << contents(home.dataFile("room.json"));
  EXPECT_FALSE(workingUntied) << "the room showed the session working without its run";

  std::this_thread::sleep_until(firstLine + std::chrono::milliseconds(800));
  ::kill(second.process->pid(), SIGKILL);
  second.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), id), (std::vector<std::string>{"idle", "working", "ended"}))
      << watch->output();
  EXPECT_TRUE(noticesAfter(watch->output(), id, "ended").empty()) << watch->output();
}

// The run starts this many seconds after the session shows.
INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramQuickFollowUp, ::testing::Values(0.0, 0.5, 1.0, 1.5));

// A run the watch never saw listed (it went before its lines were read)
// ends its session a few seconds after its last line, as a tied run that
// goes does. A later line brings the session back; a run that stays in its
// folder, quiet, keeps it; and that run going ends it again.
TEST_F(WatchProgramContinuedSession, ARunThatWentUntiedEndsItsSessionAndARunThatStaysKeepsIt) {
  ASSERT_TRUE(shownIdle()) << watch->output();

  // Mid-turn, from a run that is gone by the time its lines are read.
  rollout.write(ResumedRollout::firstRunEnds + 1, 19);
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();

  StandInAgent third(home, codex, project, "echo done", {{"HOLDS", rollout.path()}}, {"exec", "resume", "--last"});
  ASSERT_TRUE(third.process->started());
  ASSERT_EQ(third.process->readLine(), "ready");
  rollout.write(20, ResumedRollout::lineCount);
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "idle")) << watch->output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, third.process->pid()); }))
      << contents(home.dataFile("room.json"));
  // Quiet, with its run still there: three times as long as a run without
  // one is given, and the session stays.
  std::this_thread::sleep_for(std::chrono::seconds(15));
  EXPECT_NE(shownStatuses(watch->output(), id).back(), "ended") << watch->output();
  EXPECT_TRUE(roomNames(home, third.process->pid())) << contents(home.dataFile("room.json"));

  ::kill(third.process->pid(), SIGKILL);
  third.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  auto statuses = shownStatuses(watch->output(), id);
  // The third run's lines may be read in one pass or two.
  std::erase(statuses, "working");
  EXPECT_EQ(statuses, (std::vector<std::string>{"idle", "ended", "idle", "ended"})) << watch->output();
  const auto all = shownStatuses(watch->output(), id);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[1], "working") << watch->output();
  EXPECT_EQ(watch->output().find(R"("kind":"notice")"), std::string::npos) << watch->output();
}

// The process a kept match names, as a test makes it: a run that has gone,
// or a live process that is no agent.
ProcessReference referenceTo(int32_t pid) {
  const auto startedAt = platform::processStartTime(pid);
  EXPECT_TRUE(startedAt) << pid;
  return ProcessReference{pid, startedAt};
}

// What an earlier watch kept names a run that has gone, while a new run of
// the agent works in the session's folder: the session is that run's, it
// works on and ends only when that run goes.
TEST(WatchProgramAgentGone, AKeptMatchOfAGoneRunYieldsToTheRunWorkingInItsFolder) {
  WatchHome home;
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);
  const ResumedRollout rollout(home, project);
  const std::string& id = rollout.sessionID;
  testing::SpawnedProcess earlier("/bin/sleep", {"sleep", "600"});
  ASSERT_TRUE(earlier.started());
  const ProcessReference gone = referenceTo(earlier.pid());
  ::kill(earlier.pid(), SIGKILL);
  earlier.wait();
  std::filesystem::create_directories(home.data);
  ASSERT_TRUE(watch::MatchedProcesses::write(home.data, {{id, {gone}}}));

  // Mid-turn, a Codex holds the rollout it works on.
  StandInAgent agent(home, codex, project, "echo done", {{"HOLDS", rollout.path()}});
  ASSERT_TRUE(agent.process->started());
  ASSERT_EQ(agent.process->readLine(), "ready");
  rollout.write(1, 10);  // mid-turn
  PipedWatch watch(home);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, agent.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch.output();
  rollout.write(11, ResumedRollout::firstRunEnds);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
  ::kill(agent.process->pid(), SIGKILL);
  agent.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(shownStatuses(watch.output(), id), (std::vector<std::string>{"working", "idle", "ended"}))
      << watch.output();
}

// A kept match naming a live process that is no agent (pid 1, a `sleep`)
// does not keep a session working whose agent went while nobody watched.
TEST(WatchProgramAgentGone, AKeptMatchOfAProcessThatIsNoAgentKeepsNothingWorking) {
  testing::SpawnedProcess sleeper("/bin/sleep", {"sleep", "600"});
  ASSERT_TRUE(sleeper.started());
  for (const int32_t pid : {1, static_cast<int32_t>(sleeper.pid())}) {
    SCOPED_TRACE(pid == 1 ? "pid 1" : "a sleep");
    WatchHome home;
    const std::string project = home.dir / "shop";
    std::filesystem::create_directories(project);
    const ResumedRollout rollout(home, project);
    const std::string& id = rollout.sessionID;
    const Time wroteAt = platform::wallClockNow() - 30;
    rollout.write(1, 10, wroteAt);  // mid-turn, quiet since
    std::filesystem::create_directories(home.data);
    ASSERT_TRUE(watch::MatchedProcesses::write(home.data, {{id, {referenceTo(pid)}}}));

    PipedWatch watch(home);
    EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(shownStatuses(watch.output(), id), std::vector<std::string>{"ended"}) << watch.output();
    EXPECT_EQ(watch.output().find(R"("kind":"notice")"), std::string::npos) << watch.output();
  }
}

// The last line the watch wrote about `id` is stamped `at`: it has read
// the agent's line of that time.
bool readLineOf(const std::string& output, const std::string& id, Time at) {
  const auto sessions = sessionLines(jsonLines(testing::wholeLines(output)), id);
  return !sessions.empty() && std::abs(sessions.back().value("lastActivityAt", 0.0) - at) < 0.01;
}

struct EndedRun {
  const char* name;
  bool tied;                // the watch tied the run: it works in the session's folder
  bool exitsBeforeReading;  // it exits before the watch reads its last lines, else after
};

void PrintTo(const EndedRun& c, std::ostream* out) { *out << c.name; }

class WatchProgramEndedRun : public WatchProgramContinuedSession, public ::testing::WithParamInterface<EndedRun> {};

// A run writes its last lines and exits, before or after the watch reads
// them; the session ends. A watch restarted moments later shows it ended,
// never working. Then `codex exec resume --last` continues it: the session
// shows again, tied to the new run in the pass that reads its first line
// (so the room names that run), and ends when that run goes.
TEST_P(WatchProgramEndedRun, ASessionWhoseRunEndedShowsAgainWhenAnotherRunContinuesIt) {
  const EndedRun& c = GetParam();
  ASSERT_TRUE(shownIdle()) << watch->output();
  // Untied: a run the watch cannot place, started in another folder with
  // nothing on its command line to say where it works (as pi hides its
  // `--session <file>` behind its process title).
  const std::string runsIn = c.tied ? project : home.dir / "elsewhere";
  std::filesystem::create_directories(runsIn);
  StandInAgent first(home, codex, runsIn, "echo done");
  ASSERT_TRUE(first.process->started());
  ASSERT_EQ(first.process->readLine(), "ready");
  // A tied run writes its first lines, and is tied; an untied one writes
  // all of its lines at once, as a run the watch is given five seconds for.
  if (c.tied) {
    rollout.write(ResumedRollout::firstRunEnds + 1, 19);
    ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "working")) << watch->output();
    ASSERT_TRUE(eventually([&] { return roomNames(home, first.process->pid()); })) << watch->output();
  }
  const auto exits = [&] {
    ::kill(first.process->pid(), SIGKILL);
    first.process->wait();
  };
  const Time last = platform::wallClockNow();
  if (c.exitsBeforeReading) exits();
  rollout.write(c.tied ? 20 : ResumedRollout::firstRunEnds + 1, 25, last);
  if (!c.exitsBeforeReading) {
    ASSERT_TRUE(eventually([&] { return readLineOf(watch->output(), id, last); })) << watch->output();
    exits();
  }
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), id), (std::vector<std::string>{"idle", "working", "ended"}))
      << watch->output();

  watch.emplace(home);
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  StandInAgent second(home, codex, project, "echo done", {{"HOLDS", rollout.path()}}, {"exec", "resume", "--last"});
  ASSERT_TRUE(second.process->started());
  ASSERT_EQ(second.process->readLine(), "ready");
  rollout.write(26, ResumedRollout::lineCount);
  EXPECT_TRUE(eventually([&] { return roomNames(home, second.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch->output();
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "idle")) << watch->output();
  ::kill(second.process->pid(), SIGKILL);
  second.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  auto statuses = shownStatuses(watch->output(), id);
  // The second run's lines may be read in one pass or two.
  std::erase(statuses, "working");
  EXPECT_EQ(statuses, (std::vector<std::string>{"ended", "idle", "ended"})) << watch->output();
  EXPECT_EQ(watch->output().find(R"("kind":"notice")"), std::string::npos) << watch->output();
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramEndedRun,
                         ::testing::ValuesIn(std::vector<EndedRun>{
                             EndedRun{"TiedExitsBeforeItsLastLinesAreRead", true, true},
                             EndedRun{"TiedExitsAfterItsLastLinesAreRead", true, false},
                             EndedRun{"UntiedExitsBeforeItsLastLinesAreRead", false, true},
                             EndedRun{"UntiedExitsAfterItsLastLinesAreRead", false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An agent of the session's kind working in the home folder (a habit of
// many users) is no session's run: a session whose run went ends all the
// same, whether it went while no watch ran, before it was tied, or after
// an earlier watch tied it.
TEST(WatchProgramAgentGone, ABystanderInTheHomeFolderKeepsNoSessionAlive) {
  enum class Went { beforeTheWatch, untiedWhileWatched, afterAnEarlierWatchTiedIt };
  for (const Went went : {Went::beforeTheWatch, Went::untiedWhileWatched, Went::afterAnEarlierWatchTiedIt}) {
    SCOPED_TRACE(static_cast<int>(went));
    WatchHome home;
    const std::string project = home.home + "/shop";
    std::filesystem::create_directories(project);
    StandInAgent bystander(home, codex, home.home, "echo done");
    ASSERT_TRUE(bystander.process->started());
    ASSERT_EQ(bystander.process->readLine(), "ready");
    const ResumedRollout rollout(home, project);
    const std::string& id = rollout.sessionID;
    if (went == Went::afterAnEarlierWatchTiedIt) {
      StandInAgent agent(home, codex, project, "echo done");
      ASSERT_TRUE(agent.process->started());
      ASSERT_EQ(agent.process->readLine(), "ready");
      rollout.write(1, 10);
      PipedWatch earlier(home);
      ASSERT_TRUE(eventually([&] { return roomNames(home, agent.process->pid()); })) << earlier.output();
      EXPECT_EQ(earlier.stop(), 0);
      ::kill(agent.process->pid(), SIGKILL);
      agent.process->wait();
    } else if (went == Went::beforeTheWatch) {
      rollout.write(1, 10, platform::wallClockNow() - 30);
    }
    PipedWatch watch(home);
    if (went == Went::untiedWhileWatched) {
      ASSERT_TRUE(testing::awaitWatchRunning(home));
      rollout.write(1, 10);  // mid-turn, from a run gone before it is read
    }
    EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_FALSE(roomNames(home, bystander.process->pid()));
    if (went != Went::untiedWhileWatched) {
      EXPECT_EQ(shownStatuses(watch.output(), id), std::vector<std::string>{"ended"}) << watch.output();
    }
  }
}

struct ElsewhereCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program, on the run's command line
};

void PrintTo(const ElsewhereCase& c, std::ostream* out) { *out << c.name; }

class WatchProgramRunStartedElsewhere : public WatchProgramContinuedSession,
                                        public ::testing::WithParamInterface<ElsewhereCase> {};

// A run started in another folder whose command line names the session's
// folder (`codex exec -C <folder>`) or the session is that session's run:
// tied, so the room names its guardian; quiet while it waits for its
// model, the session does not end; it ends when the run goes.
TEST_P(WatchProgramRunStartedElsewhere, IsTheRunOfTheSessionItsCommandLineNames) {
  ASSERT_TRUE(shownIdle()) << watch->output();
  const std::string elsewhere = home.dir / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  auto arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "<project>") argument = project;
    if (argument == "<session>") argument = rollout.thread;
  }
  StandInAgent run(home, codex, elsewhere, "echo done", {}, arguments);
  ASSERT_TRUE(run.process->started());
  ASSERT_EQ(run.process->readLine(), "ready");
  rollout.write(ResumedRollout::firstRunEnds + 1, 22);
  EXPECT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch->output();
  // Waiting for its model: longer than a run the watch cannot place is given.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  EXPECT_EQ(shownStatuses(watch->output(), id).back(), "working") << watch->output();
  ::kill(run.process->pid(), SIGKILL);
  run.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_EQ(shownStatuses(watch->output(), id), (std::vector<std::string>{"idle", "working", "ended"}))
      << watch->output();
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramRunStartedElsewhere,
                         ::testing::ValuesIn(std::vector<ElsewhereCase>{
                             ElsewhereCase{"NamingItsFolder", {"exec", "-C", "<project>", "go on"}},
                             ElsewhereCase{"NamingTheSession", {"exec", "resume", "<session>"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace watchProgramAgentProcessTests
}  // namespace
}  // namespace vessamire
