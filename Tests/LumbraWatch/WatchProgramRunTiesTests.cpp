// The built lumbra-watch ties each session to its run by what the run
// holds, in the order a live agent writes: two sessions in one folder, a
// run continued the moment the one before it exits, lines an agent stamped
// by a clock not the watch's, a restart long after a run went, and a
// prompt that mentions another session's transcript. The agents are
// stand-ins (StandInAgents.h); a stand-in Codex holds its rollout open
// where the real `codex exec` does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Awareness/RoomSnapshotFile.h"
#include "FileSystemFixtures.h"
#include "PipedWatch.h"
#include "Platform/Clock.h"
#include "StandInAgents.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramRunTiesTests {

using testing::awaitStatus;
using testing::codex;
using testing::contents;
using testing::eventually;
using testing::jsonLines;
using testing::PipedWatch;
using testing::projectIn;
using testing::quietFor;
using testing::ResumedRollout;
using testing::roomNames;
using testing::sessionLines;
using testing::shownStatuses;
using testing::StandInAgent;
using testing::WatchHome;


// Lines 1-10 of the rollout leave its session mid-turn; 1-14 idle.
constexpr size_t midTurnLines = 10;

// Whether the output has shown the session `id` with `status` at all.
bool everShown(const std::string& output, const std::string& id, const std::string& status) {
  const auto statuses = shownStatuses(output, id);
  return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}


struct TwoRuns {
  const char* name;
  bool holds;             // each run holds its rollout open (`codex exec`), else nothing (as pi's runs)
  bool killsFirst;        // the first session's run is killed, else the second's
  bool firstMidTurn;      // the first session is mid-turn, else idle
  bool firstWrittenLast;  // the first session's lines come after the second's
};

void PrintTo(const TwoRuns& c, std::ostream* out) { *out << c.name; }

class WatchProgramTwoRunsInOneFolder : public ::testing::TestWithParam<TwoRuns> {};

// Two sessions in one folder, a run each; one run is killed. Where the
// runs hold their rollouts, its own session ends and the other stays tied
// to its run, also in a watch restarted afterwards. Where they hold
// nothing, nothing tells the runs apart: neither session ends while an
// agent that could be its run is there.
TEST_P(WatchProgramTwoRunsInOneFolder, AKilledRunEndsItsOwnSessionNeverTheOther) {
  const TwoRuns& c = GetParam();
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout first(home, project);
  const ResumedRollout second(home, project);
  const auto run = [&](const ResumedRollout& rollout) {
    return std::make_unique<StandInAgent>(
        home, codex, project, "echo done",
        c.holds ? std::map<std::string, std::string>{{"HOLDS", rollout.path()}} : std::map<std::string, std::string>{});
  };
  auto firstRun = run(first);
  auto secondRun = run(second);
  ASSERT_EQ(firstRun->process->readLine(), "ready");
  ASSERT_EQ(secondRun->process->readLine(), "ready");

  std::optional<PipedWatch> watch(std::in_place, home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  const auto writeFirst = [&] { first.write(1, c.firstMidTurn ? midTurnLines : ResumedRollout::firstRunEnds); };
  const auto writeSecond = [&] { second.write(1, ResumedRollout::firstRunEnds); };
  if (c.firstWrittenLast) {
    writeSecond();
    ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, second.sessionID, "idle")) << watch->output();
    writeFirst();
  } else {
    writeFirst();
    ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, first.sessionID, c.firstMidTurn ? "working" : "idle"))
        << watch->output();
    writeSecond();
  }
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, first.sessionID, c.firstMidTurn ? "working" : "idle"))
      << watch->output();
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, second.sessionID, "idle")) << watch->output();
  if (c.holds) {
    ASSERT_TRUE(eventually([&] {
      return roomNames(home, firstRun->process->pid()) && roomNames(home, secondRun->process->pid());
    })) << contents(home.dataFile("room.json"));
  }

  auto& victim = c.killsFirst ? firstRun : secondRun;
  auto& survivor = c.killsFirst ? secondRun : firstRun;
  const std::string& victimID = c.killsFirst ? first.sessionID : second.sessionID;
  const std::string& survivorID = c.killsFirst ? second.sessionID : first.sessionID;
  ::kill(victim->process->pid(), SIGKILL);
  victim->process->wait();
  if (c.holds) {
    EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, victimID, "ended")) << watch->output();
  }
  // Past the five seconds a session without a run is given, and a check.
  quietFor(8);
  EXPECT_EQ(everShown(watch->output(), victimID, "ended"), c.holds) << watch->output();
  EXPECT_FALSE(everShown(watch->output(), survivorID, "ended")) << watch->output();
  if (c.holds) {
    EXPECT_TRUE(roomNames(home, survivor->process->pid())) << contents(home.dataFile("room.json"));
  }
  EXPECT_EQ(watch->stop(), 0);

  // Restarted: the same, from what the runs hold and what was kept.
  watch.emplace(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  ASSERT_TRUE(eventually([&] { return !sessionLines(jsonLines(testing::wholeLines(watch->output())), survivorID).empty(); }))
      << watch->output();
  if (c.holds) {
    EXPECT_TRUE(awaitStatus([&] { return watch->output(); }, victimID, "ended")) << watch->output();
    EXPECT_TRUE(eventually([&] { return roomNames(home, survivor->process->pid()); }))
        << contents(home.dataFile("room.json"));
  }
  quietFor(8);
  EXPECT_FALSE(everShown(watch->output(), survivorID, "ended")) << watch->output();
  if (!c.holds) {
    EXPECT_FALSE(everShown(watch->output(), victimID, "ended")) << watch->output();
  }
  EXPECT_EQ(watch->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    WatchProgram, WatchProgramTwoRunsInOneFolder,
    ::testing::ValuesIn(std::vector<TwoRuns>{
        TwoRuns{"HeldKillMidTurn", true, true, true, true},
        TwoRuns{"HeldKillIdleWrittenLast", true, true, false, true},
        TwoRuns{"HeldKillIdleWrittenFirst", true, true, false, false},
        TwoRuns{"HeldKillTheOtherOfMidTurn", true, false, true, true},
        TwoRuns{"NothingHeldKillMidTurn", false, true, true, true},
        TwoRuns{"NothingHeldKillIdleWrittenLast", false, true, false, true},
        TwoRuns{"NothingHeldKillIdleWrittenFirst", false, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

class WatchProgramContinuedAtOnce : public ::testing::TestWithParam<double> {};

// `codex exec "…" && codex exec resume --last "…"`: the first run exits, the
// continued run starts, holding the rollout, and writes its first lines
// 30 ms later, at any phase of the watch's two-second checks. The session
// is not shown ended for the run that went: a check that finds it gone
// ties it to the run holding its rollout, a pass that reads the new lines
// ties it to that run, so the room names it, and it stays so through 15 s
// of quiet; killed, the new run ends it.
TEST_P(WatchProgramContinuedAtOnce, TiesTheContinuedRunInThePassThatReadsItNeverShowingItEnded) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const ResumedRollout rollout(home, project);
  const std::string& id = rollout.sessionID;
  const std::map<std::string, std::string> holds = {{"HOLDS", rollout.path()}};
  StandInAgent first(home, codex, project, "echo done", holds);
  ASSERT_EQ(first.process->readLine(), "ready");
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  rollout.write(1, ResumedRollout::firstRunEnds);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
  ASSERT_TRUE(eventually([&] { return roomNames(home, first.process->pid()); })) << contents(home.dataFile("room.json"));
  // Only to vary the phase of the watch's checks against the new run.
  quietFor(GetParam());

  const size_t before = testing::wholeLines(watch.output()).size();
  ::kill(first.process->pid(), SIGKILL);
  first.process->wait();
  StandInAgent second(home, codex, project, "echo done", holds, {"exec", "resume", "--last"});
  ASSERT_EQ(second.process->readLine(), "ready");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  rollout.write(ResumedRollout::firstRunEnds + 1, 19);
  EXPECT_TRUE(eventually([&] { return roomNames(home, second.process->pid()); }))
      << contents(home.dataFile("room.json")) << "\n"
      << watch.output();
  quietFor(15);
  // Ended only by a check that found the first run gone while nothing ran
  // in its place yet (a busy machine may start the new run late), never
  // once the new run holds the rollout or its lines are read.
  const auto sinceTheKill = [&] {
    auto statuses = shownStatuses(testing::wholeLines(watch.output()).substr(before), id);
    if (!statuses.empty() && statuses.front() == "ended") statuses.erase(statuses.begin());
    return statuses;
  };
  EXPECT_EQ(sinceTheKill(), std::vector<std::string>{"working"}) << watch.output();
  EXPECT_TRUE(roomNames(home, second.process->pid())) << contents(home.dataFile("room.json"));

  ::kill(second.process->pid(), SIGKILL);
  second.process->wait();
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, id, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(sinceTheKill(), (std::vector<std::string>{"working", "ended"})) << watch.output();
}

// The new run starts this many seconds after the first is tied.
INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramContinuedAtOnce, ::testing::Values(0.0, 0.5, 1.0, 1.5));

struct AgentsClock {
  const char* name;
  double offset;  // seconds the agent's stamp is off the watch's clock
  bool withRun;   // a run of the agent works in the session's folder
};

void PrintTo(const AgentsClock& c, std::ostream* out) { *out << c.name; }

class WatchProgramAgentsClock : public ::testing::TestWithParam<AgentsClock> {};

// What the watch reads after its first pass was written while it watched,
// however the agent's clock stamped it: a Claude Code prompt stamped before
// the watch started (an agent in a container whose clock runs behind, or
// one that wrote the moment the watch did) or after, read live, shows
// working. With its run beside it, it stays so; with none, it ends five
// seconds after it was read, as any session written while watched.
TEST_P(WatchProgramAgentsClock, ShowsALineReadLiveAsWrittenWhileWatchedWhateverItsStamp) {
  const AgentsClock& c = GetParam();
  WatchHome home;
  std::optional<testing::AgentRunning> agent;
  if (c.withRun) agent.emplace("claude", home.folder("/home/u/projB"));
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  const std::vector<std::string> lines = testing::questionTurnLines();
  home.appendTranscriptLine(
      testing::stamped(lines[testing::prompt], internetDateTimeText(platform::wallClockNow() + c.offset)));
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, testing::fixtureSessionID, c.withRun ? "working" : "ended"))
      << watch.output();
  if (c.withRun) quietFor(7);
  EXPECT_EQ(watch.stop(), 0);
  const std::vector<std::string> shown =
      c.withRun ? std::vector<std::string>{"working"} : std::vector<std::string>{"working", "ended"};
  EXPECT_EQ(shownStatuses(watch.output(), testing::fixtureSessionID), shown) << watch.output();
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramAgentsClock,
                         ::testing::ValuesIn(std::vector<AgentsClock>{
                             AgentsClock{"ALongWhileBehind", -90, false},
                             AgentsClock{"SecondsBehind", -3, false},
                             AgentsClock{"TheSameMoment", 0, false},
                             AgentsClock{"SecondsAhead", 4, false},
                             AgentsClock{"ALongWhileBehindWithItsRun", -90, true},
                             AgentsClock{"SecondsAheadWithItsRun", 4, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run tied by a match goes while watched; its ended row leaves the table
// after two minutes. A watch restarted then (150 s after) still knows its
// run went: it never shows the session as its transcript left it (idle),
// only as ended, whose row has had its time; a session beside it, whose
// run lives, shows as ever.
TEST(WatchProgramRestart, NeverShowsASessionWhoseRunWentAsIfItRanLongAfter) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const std::string other = projectIn(home, "other");
  const ResumedRollout rollout(home, project);
  const ResumedRollout beside(home, other);
  const std::string& id = rollout.sessionID;
  StandInAgent run(home, codex, project, "echo done");
  StandInAgent besideRun(home, codex, other, "echo done");
  ASSERT_EQ(run.process->readLine(), "ready");
  ASSERT_EQ(besideRun.process->readLine(), "ready");
  std::optional<PipedWatch> watch(std::in_place, home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch->output();
  rollout.write(1, ResumedRollout::firstRunEnds);
  beside.write(1, ResumedRollout::firstRunEnds);
  ASSERT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); })) << contents(home.dataFile("room.json"));
  ::kill(run.process->pid(), SIGKILL);
  run.process->wait();
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, id, "ended")) << watch->output();
  // The row leaves once it has shown ended for two minutes.
  const auto left = [&] {
    for (const Json& line : jsonLines(testing::wholeLines(watch->output()))) {
      if (line.value("kind", "") == "gone" && line.value("id", "") == id) return true;
    }
    return false;
  };
  // Two minutes and more: a few waits of the tests' patience.
  for (int wait = 0; wait < 4 && !left(); ++wait) (void)eventually(left);
  ASSERT_TRUE(left()) << watch->output();
  quietFor(25);  // to 150 s after it went
  EXPECT_EQ(watch->stop(), 0);
  EXPECT_NE(contents(home.dataFile("agent-processes.json")).find(id), std::string::npos)
      << contents(home.dataFile("agent-processes.json"));

  watch.emplace(home);
  ASSERT_TRUE(awaitStatus([&] { return watch->output(); }, beside.sessionID, "idle")) << watch->output();
  quietFor(3);
  EXPECT_EQ(watch->stop(), 0);
  for (const std::string& status : shownStatuses(watch->output(), id)) EXPECT_EQ(status, "ended") << watch->output();
}

// A command line names a session only by a whole argument: `codex exec
// "summarize <an older session's rollout>"` working in its own session's
// folder is that session's run, not the older one's, and keeps it working.
TEST(WatchProgramCommandLine, APromptNamingAnotherSessionsTranscriptClaimsNothing) {
  WatchHome home;
  const std::string project = projectIn(home, "shop");
  const std::string older = projectIn(home, "older");
  const ResumedRollout old(home, older);
  const ResumedRollout current(home, project);
  old.write(1, ResumedRollout::firstRunEnds);
  StandInAgent run(home, codex, project, "echo done", {}, {"exec", "summarize " + old.path()});
  ASSERT_EQ(run.process->readLine(), "ready");
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  current.write(1, midTurnLines);
  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, current.sessionID, "working")) << watch.output();
  EXPECT_TRUE(eventually([&] { return roomNames(home, run.process->pid()); })) << contents(home.dataFile("room.json"));
  quietFor(8);
  EXPECT_FALSE(everShown(watch.output(), current.sessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
}

// The home is the home however it is written: with HOME a link to a deep
// folder, an agent left open there (the kernel names its folder by the
// real path) keeps no session below it alive.
TEST(WatchProgramCommandLine, ABystanderInAHomeReachedThroughALinkKeepsNothingAlive) {
  WatchHome home;
  const std::string real = home.dir / "mnt/data/users/ann";
  std::filesystem::create_directories(real + "/home");
  if (std::filesystem::exists(home.home)) {
    std::filesystem::remove(real + "/home");
    std::filesystem::rename(home.home, real + "/home");
  }
  std::filesystem::create_directory_symlink(real + "/home", home.home);
  // The agent names its folder as the kernel gives it, by the real path.
  const std::string project = projectIn(home, "mnt/data/users/ann/home/shop");
  StandInAgent bystander(home, codex, home.home, "echo done");
  ASSERT_EQ(bystander.process->readLine(), "ready");
  const ResumedRollout rollout(home, project);
  PipedWatch watch(home);
  ASSERT_TRUE(testing::awaitWatchRunning(home)) << watch.output();
  rollout.write(1, midTurnLines);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, rollout.sessionID, "ended")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(shownStatuses(watch.output(), rollout.sessionID), (std::vector<std::string>{"working", "ended"}))
      << watch.output();
}

}  // namespace watchProgramRunTiesTests
}  // namespace
}  // namespace vessamire
